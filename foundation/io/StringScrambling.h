#pragma once

#include "foundation/text/GString.h"

// The scrambled form of stored preference values: the UTF-8 bytes through the
// byte scrambler, as lower-case hexadecimal digits and the end marker ">".
// The scrambler only keeps values from being readable at a glance.
GString EncryptString(const GString& text);
// The text back from its scrambled form; an empty text when it is not valid.
GString DecryptString(const GString& text);
