#pragma once

// The HTTP products of the factory, made over the kit's components.

class GNHTTPImp;
class GNMultipartFormImp;
class PNLinuxHTTPConnectionTestImp;

GNHTTPImp* GNNewIPWorksHTTP(bool withUpload, int mode);
GNMultipartFormImp* GNNewIPWorksMultipartForm();
PNLinuxHTTPConnectionTestImp* GNNewIPWorksHTTPConnectionTest();
