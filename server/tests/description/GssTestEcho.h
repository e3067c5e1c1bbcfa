// A small service for the SOAP server's tests: an echo and a call that
// waits until the test lets it go. soapcpp2's language, not C++, so the
// formatter keeps out.
// clang-format off

//gsoap ns service name: Echo
//gsoap ns service namespace: urn:quarlex-test-echo
//gsoap ns service location: http://127.0.0.1/
//gsoap ns schema namespace: urn:quarlex-test-echo

int ns__Echo(std::string inText, std::string& outText);
int ns__Slow(int inTag, int& outTag);
