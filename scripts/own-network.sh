#!/bin/sh
# Runs a test program in a network namespace of its own in which only the
# loopback is up, so that tests on the fixed detection ports meet neither each
# other nor a server on this machine. Where the system refuses a namespace
# (it takes root), the program runs directly; CTest then gives these tests one
# lock instead (own-network.cmake). "own-network.sh --check" only answers
# whether a namespace can be made: exit code 0 when it can.
PATH="$PATH:/usr/sbin:/sbin"

own_network_works() {
    unshare --net ip link set lo up 2>/dev/null
}

if [ "$1" = "--check" ]; then
    own_network_works
    exit
fi
if own_network_works; then
    exec unshare --net sh -c 'ip link set lo up && exec "$@"' own-network.sh "$@"
fi
exec "$@"
