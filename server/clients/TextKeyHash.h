#pragma once

// A hash of a text for the server's own tables, agreeing with GString's ==
// (equal texts in different encodings hash alike) without the conversion to
// UTF-16 that GString::Hash makes for every name: ASCII-only UTF-8 text,
// the usual user name, is hashed straight from its bytes.

#include "foundation/text/GString.h"

#include <cstddef>

size_t TextKeyHash(const GString& text);

// For tables keyed by texts that outlive them.
struct TextPointerHash
{
    size_t operator()(const GString* text) const { return TextKeyHash(*text); }
};
struct TextPointerEqual
{
    bool operator()(const GString* left, const GString* right) const { return *left == *right; }
};
