#pragma once

// Writing the foundation's values into any output stream, the dump stream
// among them.

#include <ostream>

class GBuffer;
class GDateTime;
class GException;
class GLngString;
class GPathName;
class GStopwatch;
class GString;

// As UTF-8.
std::ostream& operator<<(std::ostream& stream, const GString& text);
// The bytes up to the first zero byte.
std::ostream& operator<<(std::ostream& stream, const GBuffer& bytes);
std::ostream& operator<<(std::ostream& stream, const GPathName& path);
// As PDF date text.
std::ostream& operator<<(std::ostream& stream, const GDateTime& date);
// In its text form.
std::ostream& operator<<(std::ostream& stream, const GLngString& message);
// The message with its context, in the current language.
std::ostream& operator<<(std::ostream& stream, const GException& exception);
// "Elapsed seconds: " and the seconds.
std::ostream& operator<<(std::ostream& stream, const GStopwatch& stopwatch);
