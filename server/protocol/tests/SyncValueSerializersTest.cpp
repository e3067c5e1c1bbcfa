/*
 * Pins down the edge cases of the synchronisation service's SOAP text conversions: flags, signed
 * and unsigned integers and enumerations, plus the state a few records start in. gtest builds a
 * new fixture for each test, so no test sees another's gSOAP context. The tables preload the
 * output before each read, which lets a failing row show that the output was left alone.
 */
#include "GCVCServiceSoapH.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

class SyncValueSerializersTest : public ::testing::Test
{
protected:
    SyncValueSerializersTest() { soap_init(&mContext); }
    ~SyncValueSerializersTest() override
    {
        // The order matters to gSOAP: managed C++ objects go first, then the remaining data the
        // context allocated, and soap_done finalises the context itself, so it has to come last.
        soap_destroy(&mContext);
        soap_end(&mContext);
        soap_done(&mContext);
    }

    struct soap mContext;
};

TEST_F(SyncValueSerializersTest, FlagsReadTheirFourTextsAndEmpty)
{
    const struct
    {
        const char* text;
        int error;
        // In the SOAP_TYPE rows this is the preloaded true, not a parsed result: "yes" is refused
        // and the variable keeps what it held.
        bool value;
    } rows[] = {{"true", SOAP_OK, true}, {"1", SOAP_OK, true},     {"false", SOAP_OK, false},
                {"0", SOAP_OK, false},   {"", SOAP_OK, false},     {"yes", SOAP_TYPE, true},
                {"2", SOAP_TYPE, true},  {"True", SOAP_TYPE, true}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.text);
        bool value = true;
        // A failed conversion leaves its code in the context, so it is cleared to let each row
        // start without the previous row's error.
        mContext.error = SOAP_OK;
        EXPECT_EQ(row.error, soap_s2xsd__boolean(&mContext, row.text, &value));
        EXPECT_EQ(row.value, value);
    }
    EXPECT_STREQ("true", soap_xsd__boolean2s(&mContext, true));
    EXPECT_STREQ("false", soap_xsd__boolean2s(&mContext, false));
}

TEST_F(SyncValueSerializersTest, NumbersReadDecimalsAndEmptyAsZero)
{
    // The lowest int is spelled -2147483647 - 1 because 2147483648 by itself does not fit an int.
    // One past the highest int, 2147483648, must be refused rather than wrapped.
    const struct
    {
        const char* text;
        int error;
        // Refused rows expect 5, the value preloaded below; empty and blank texts expect 0, so
        // they count as a successful read.
        int value;
    } rows[] = {{"41700", SOAP_OK, 41700},
                {"-1", SOAP_OK, -1},
                {"", SOAP_OK, 0},
                {"  ", SOAP_OK, 0},
                {" 7 ", SOAP_OK, 7},
                {"+7", SOAP_OK, 7},
                {"-2147483648", SOAP_OK, -2147483647 - 1},
                {"2147483648", SOAP_TYPE, 5},
                {"99999999999999999999", SOAP_TYPE, 5},
                {"12x", SOAP_TYPE, 5},
                {"x", SOAP_TYPE, 5}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.text);
        int value = 5;
        mContext.error = SOAP_OK;
        EXPECT_EQ(row.error, soap_s2xsd__int(&mContext, row.text, &value));
        EXPECT_EQ(row.value, value);
    }
    // Starts at 9 so that the 0 after reading the empty text proves a write.
    unsigned int interval = 9;
    EXPECT_EQ(SOAP_OK, soap_s2xsd__unsignedInt(&mContext, "", &interval));
    EXPECT_EQ(0u, interval);
    EXPECT_EQ(SOAP_OK, soap_s2xsd__unsignedInt(&mContext, "4294967295", &interval));
    EXPECT_EQ(4294967295u, interval);
    // A negative text must not wrap to 4294967295. Only failure is required here, not a particular
    // code.
    EXPECT_NE(SOAP_OK, soap_s2xsd__unsignedInt(&mContext, "-1", &interval));
}

TEST_F(SyncValueSerializersTest, EnumerationsUseTheirExactNamesOrAnyNumber)
{
    const struct
    {
        const char* text;
        int error;
        // Held as a plain int because 13 and -1 are accepted although the names below stop at 12.
        int value;
    } rows[] = {{"eFileType-VAL", SOAP_OK, 0},
                {"eFileType-VSC", SOAP_OK, 12},
                {"eFileType-QCC", SOAP_OK, 10},
                {"13", SOAP_OK, 13},
                {"-1", SOAP_OK, -1},
                {"", SOAP_OK, 0},
                {"efiletype-vsc", SOAP_TYPE, 5},
                {"VSC", SOAP_TYPE, 5},
                {"eFileType-VSC ", SOAP_TYPE, 5}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.text);
        // eFileType_VOI is number 5 (names[5] below), which is what the refused rows expect to
        // find unchanged.
        GCVCServiceSoap::VelmoraFileType value = GCVCServiceSoap::eFileType_VOI;
        mContext.error = SOAP_OK;
        EXPECT_EQ(row.error, soap_s2VelmoraFileType(&mContext, row.text, &value));
        EXPECT_EQ(row.value, static_cast<int>(value));
    }
    // The index is the enumerator's number, so the order is part of the check: names[10] is QCC
    // and names[12] is VSC, matching the rows above.
    const char* names[] = {"eFileType-VAL",  "eFileType-VLC", "eFileType-VCMM", "eFileType-VDL",
                           "eFileType-VGC",  "eFileType-VOI", "eFileType-QPP",  "eFileType-VTO",
                           "eFileType-VQWS", "eFileType-VVS", "eFileType-QCC",  "eFileType-TXT",
                           "eFileType-VSC"};
    for (int value = 0; value <= 12; ++value)
        EXPECT_STREQ(names[value],
                     soap_VelmoraFileType2s(&mContext, static_cast<GCVCServiceSoap::VelmoraFileType>(value)));
    // A number without a name is written as decimal digits, a form the reader accepts, so 13
    // survives a round trip.
    EXPECT_STREQ("13", soap_VelmoraFileType2s(&mContext, static_cast<GCVCServiceSoap::VelmoraFileType>(13)));
    EXPECT_STREQ("-1", soap_VelmoraFileType2s(&mContext, static_cast<GCVCServiceSoap::VelmoraFileType>(-1)));

    EXPECT_STREQ("eControl-NoAnswer", soap_ControlEnum2s(&mContext, GCVCServiceSoap::eControl_NoAnswer));
    EXPECT_STREQ("eControl-Pong", soap_ControlEnum2s(&mContext, GCVCServiceSoap::eControl_Pong));
    EXPECT_STREQ("eCheckStatus-NoAnswer",
                 soap_CheckStatusEnum2s(&mContext, GCVCServiceSoap::eCheckStatus_NoAnswer));
    EXPECT_STREQ("eCheckStatus-Ok", soap_CheckStatusEnum2s(&mContext, GCVCServiceSoap::eCheckStatus_Ok));
    EXPECT_STREQ("eCheckStatus-DoReconnect",
                 soap_CheckStatusEnum2s(&mContext, GCVCServiceSoap::eCheckStatus_DoReconnect));
    // Starts at a different enumerator than the text names, so the comparison shows that the read
    // stored its result.
    GCVCServiceSoap::CheckStatusEnum status = GCVCServiceSoap::eCheckStatus_NoAnswer;
    EXPECT_EQ(SOAP_OK, soap_s2CheckStatusEnum(&mContext, "eCheckStatus-Ok", &status));
    EXPECT_EQ(GCVCServiceSoap::eCheckStatus_Ok, status);
}

TEST_F(SyncValueSerializersTest, DefaultsOfTheRecords)
{
    // No initialiser is given, so the zeros have to come from the record's own definition.
    GCVCServiceSoap::VersionRV version;
    EXPECT_EQ(0u, version.mMajor);
    EXPECT_EQ(0u, version.mMinor);
    GCVCServiceSoap::FileTypeSubscription subscription;
    // The default equals number 0, the same value an empty text reads as.
    EXPECT_EQ(GCVCServiceSoap::eFileType_VAL, subscription.mFileType);
    EXPECT_EQ(0, subscription.mClientInfo.mPort);
    EXPECT_TRUE(subscription.mClientInfo.mUserName.empty());
    EXPECT_TRUE(subscription.mFileInfo.empty());
    GCVCServiceSoap::FileUpdateInfo entry;
    EXPECT_FALSE(entry.mDelete);
    EXPECT_EQ(0, entry.mAttachmentIndex);
}

} // namespace
