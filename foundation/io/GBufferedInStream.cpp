#include "foundation/io/GBufferedInStream.h"

GBufferedInStream::~GBufferedInStream() = default;
