/*
 * Compares the built-in acknowledgements byte for byte with the license file in the source tree,
 * then searches them for names that have to appear.
 */
#include "qtui/about/GabDefaultCopyrightsText.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace
{

TEST(DefaultCopyrightsText, IsTheShippedAcknowledgements)
{
    std::ifstream file(QC_SOURCE_DIR "/resources/Licenses/license.txt", std::ios::binary);
    ASSERT_TRUE(file);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(GabDefaultCopyrightsText(), text.str());
    // Catches a text that was cut short in both places, which the comparison would accept.
    for (const char* library : {"Qt 6", "gSOAP", "Boost", "zlib", "ICU", "libcurl", "OpenLDAP",
                                "nlohmann-json", "utfcpp", "OpenSSL", "\xc2\xa9"})
        EXPECT_NE(GabDefaultCopyrightsText().find(library), std::string::npos) << library;
}

} // namespace
