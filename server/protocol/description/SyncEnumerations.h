#pragma once

// The enumerations of the synchronisation services. They are declared here
// rather than in the interface description so that their serializers can be
// our own: peers send empty values and numbers outside the tables, which the
// generated readers would refuse. The description names them through
// typedefs that carry the XML type names.

namespace GCVCServiceSoap
{

enum ControlEnumValue : int
{
    eControl_NoAnswer = 0,
    eControl_Pong = 1
};

enum CheckStatusEnumValue : int
{
    eCheckStatus_NoAnswer = 0,
    eCheckStatus_Ok = 1,
    eCheckStatus_DoReconnect = 2
};

enum VelmoraFileTypeValue : int
{
    eFileType_VAL = 0,
    eFileType_VLC = 1,
    eFileType_VCMM = 2,
    eFileType_VDL = 3,
    eFileType_VGC = 4,
    eFileType_VOI = 5,
    eFileType_QPP = 6,
    eFileType_VTO = 7,
    eFileType_VQWS = 8,
    eFileType_VVS = 9,
    eFileType_QCC = 10,
    eFileType_TXT = 11,
    eFileType_VSC = 12
};

} // namespace GCVCServiceSoap

// The serializers are declared at global scope by the generated code, which
// names the enumerations without their namespace.
using GCVCServiceSoap::CheckStatusEnumValue;
using GCVCServiceSoap::ControlEnumValue;
using GCVCServiceSoap::VelmoraFileTypeValue;
