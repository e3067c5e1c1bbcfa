"""Test web browser: follows the first redirect of the URL to our local web
server itself and records the status and page it got there.

TEST_BROWSER_RECORD names the record file; TEST_BROWSER_MODE "idle" only
records the URL; TEST_BROWSER_CAFILE trusts that certificate for https.
"""
import http.client
import os
import ssl
import sys
import urllib.parse

url = sys.argv[1]
record = os.environ["TEST_BROWSER_RECORD"]


def write(text):
    with open(record + ".part", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(record + ".part", record)


def fetch(target):
    parts = urllib.parse.urlsplit(target)
    if parts.scheme == "https":
        context = ssl.create_default_context(cafile=os.environ.get("TEST_BROWSER_CAFILE"))
        connection = http.client.HTTPSConnection(parts.hostname, parts.port, context=context, timeout=30)
    else:
        connection = http.client.HTTPConnection(parts.hostname, parts.port, timeout=30)
    path = parts.path or "/"
    if parts.query:
        path += "?" + parts.query
    connection.request("GET", path)
    response = connection.getresponse()
    return response.status, response.getheader("Location"), response.read().decode("utf-8", "replace")


if os.environ.get("TEST_BROWSER_MODE") == "idle":
    write("URL " + url)
    sys.exit(0)
try:
    status, location, body = fetch(url)
    if location is None:
        write("NOREDIRECT %d\n%s" % (status, body))
        sys.exit(0)
    status, _, body = fetch(location)
    write("%d\n%s" % (status, body))
except Exception as error:  # recorded for the test to show
    write("FAILED %s" % error)
