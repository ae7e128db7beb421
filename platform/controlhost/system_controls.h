// The identifiers of the controls the system hosts, shared by the control
// modules, the exam screen's wrappers and the test stand-ins, so that each
// side names the same classes.
//
// Every control registers everything below (type names, misc status, type
// libraries and interfaces, property pages, categories). The typing and the
// recording control keep the identifiers of the outside controls they
// replace, so that callers written for those find them.
#pragma once

#include "platform/controlhost/control_module.h"

namespace platform::com::controls {

// OLEMISC_SETCLIENTSITEFIRST | ACTIVATEWHENVISIBLE | INSIDEOUT |
// CANTLINKINSIDE | RECOMPOSEONRESIZE; kMiscSimpleFrame adds SIMPLEFRAME.
inline constexpr uint32_t kMiscStatus = 0x20191;
// Differs from kMiscStatus in the single bit 0x10000. The registration test expects both values in
// decimal, 197009 for this one and 131473 for the other.
inline constexpr uint32_t kMiscSimpleFrame = 0x30191;

// Designated initializers must stand in the order in which ControlClassInfo declares its members,
// and a member left out takes its default. The two safeFor flags are left out here, and the
// registration test expects no category entries for this control.
inline constexpr ControlClassInfo kPernock{
    .controlClass = "CHlhlCtrl",
    .clsid = "{610210C5-373F-41A0-9EAE-B55F1F68342B}",
    .progId = "HLHL.HlhlCtrl.1",
    .typeName = "PernockOCX",
    .miscStatus = kMiscStatus,
    .typeLib = "{59C73C3F-BB50-422F-8C2C-D52F5D70B8C1}",
    .typeLibName = "HLHLLib",
    .dispatchIid = "{139EA305-B768-45DF-9B38-BBF7424F6409}",
    .dispatchName = "_DHlhl",
    .eventIid = "{8F336CCF-2281-4762-9021-7A040DD4B261}",
    .eventName = "_DHlhlEvents",
    .pageClsid = "{AD38A0B8-AB20-4550-B818-2EEA6A5215EB}",
    .pageName = "Hlhl Property Page",
};

// With both safeFor flags set, the registration test expects the class to be listed under two
// component categories and the descriptions of both to be written.
inline constexpr ControlClassInfo kFeltran{
    .controlClass = "CFeltranCtrl",
    .clsid = "{5878AD11-7A9C-4A4B-91E4-121FD98BF850}",
    .progId = "Feltran.Feltran.1",
    .typeName = "Feltran Control",
    .miscStatus = kMiscSimpleFrame,
    .typeLib = "{07283DDB-DCF5-4F9D-B86C-AAE42B89B024}",
    .typeLibName = "FELTRANLib",
    .dispatchIid = "{9F0751F4-C12F-4FB5-B406-8A536DAAE2E7}",
    .dispatchName = "_DFeltran",
    .eventIid = "{76AE04D9-912E-4F3C-A4EC-1F9875D4DA90}",
    .eventName = "_DFeltranEvents",
    .pageClsid = "{CEFE8D4B-7F90-4E03-96AC-5D0AA518F9A6}",
    .pageName = "Feltran Property Page",
    .safeForScripting = true,
    .safeForInitializing = true,
};

// Uses the same two categories as kFeltran. The registration test relies on that: with this
// control registered first, adding and removing Feltran has to leave the store exactly as it was.
inline constexpr ControlClassInfo kSambric{
    .controlClass = "CSambricCtrl",
    .clsid = "{51EEF083-DF67-48E8-B1CD-82A3B207B0B6}",
    .progId = "SAMBRIC.SambricCtrl.1",
    .typeName = "Sambric Control",
    .miscStatus = kMiscSimpleFrame,
    .typeLib = "{46367D5D-3734-4741-94F3-584A78EA481E}",
    .typeLibName = "SambricLib",
    .dispatchIid = "{CBA63BBB-26EB-4E20-9AAB-429C8BFEE185}",
    .dispatchName = "_DSambric",
    .eventIid = "{AD2A7D93-CE12-4A97-AEB6-750F43B4AE67}",
    .eventName = "_DSambricEvents",
    .pageClsid = "{4C245AC5-B56F-4E73-B1E6-EE45F4A832C8}",
    .pageName = "Sambric Property Page",
    .safeForScripting = true,
    .safeForInitializing = true,
};

// The one entry here that sets safeForScripting without safeForInitializing, and the one with a
// scriptingDescription of its own; its text differs from the one the registration test expects for
// Feltran and Sambric.
inline constexpr ControlClassInfo kBrastel{
    .controlClass = "CbrastelCtrl",
    .clsid = "{4D4C9DC3-F47E-4D0D-A1BA-9D27CF04E835}",
    .progId = "BRASTEL.brastelCtrl.1",
    .typeName = "brastel Control",
    .miscStatus = kMiscStatus,
    .typeLib = "{941B7F14-2269-473D-A68C-FEB4B2B67891}",
    .typeLibName = "brastelLib",
    .dispatchIid = "{8A5EF9DD-00F3-425B-BEB2-B478C6E9BA5B}",
    .dispatchName = "_Dbrastel",
    .eventIid = "{C40BF70A-D5C5-4620-B12D-3D25FCD25933}",
    .eventName = "_DbrastelEvents",
    .pageClsid = "{D44FA19D-0361-4C7D-BB09-041A899EC55E}",
    .pageName = "brastel Property Page",
    .safeForScripting = true,
    .scriptingDescription = "Controls safely scriptable!",
};

// The typing and the recording control.
inline constexpr const char kTarnwickClsid[] = "{0D220224-F374-47D2-8C1C-FFAFE1922DC4}";
// As a constant of its own the identifier can be passed straight to CreateControl, which the
// screenshot test does with kTarnwickClsid. The entries below refer to these constants instead of
// repeating the text, so the two cannot drift apart.
inline constexpr const char kHlRecodeWavClsid[] = "{4A979F26-8E12-43CB-8A04-AB42A4F742BD}";

// Both page members are null because this control names no property page; code that goes through
// these entries has to test for null before it uses them as text.
inline constexpr ControlClassInfo kTarnwick{
    .controlClass = "CTarnwickCtrl",
    .clsid = kTarnwickClsid,
    .progId = "Tarnwick.TarnwickCtrl.1",
    .typeName = "Tarnwick Control",
    .miscStatus = kMiscStatus,
    .typeLib = "{E2C50998-7E4B-4AB8-8926-9E6E5A6F797C}",
    .typeLibName = "TarnwickLib",
    .dispatchIid = "{88135A3F-CC5C-4F72-B9EB-CCCC33365EA5}",
    .dispatchName = "_DTarnwick",
    .eventIid = "{9D2DD4F2-F718-4906-ACEE-794928A978CE}",
    .eventName = "_DTarnwickEvents",
    .pageClsid = nullptr,
    .pageName = nullptr,
};

// Has null page members like kTarnwick. The progId and typeName begin with HL where controlClass
// has Hl; these are separate strings, and the progId is what callers look up, so they should not
// be made uniform.
inline constexpr ControlClassInfo kHlRecodeWav{
    .controlClass = "CHlRecodeWavCtrl",
    .clsid = kHlRecodeWavClsid,
    .progId = "HLRecodeWav.HLRecodeWavCtrl.1",
    .typeName = "HLRecodeWav Control",
    .miscStatus = kMiscStatus,
    .typeLib = "{12F7E396-4319-4FF5-93EB-4117A192B309}",
    .typeLibName = "HLRecodeWavLib",
    .dispatchIid = "{63522CD7-18DE-435E-BAD1-5493DE296069}",
    .dispatchName = "_DHLRecodeWav",
    .eventIid = "{22C1D33A-2C21-4346-8439-401D5ECAF1A1}",
    .eventName = "_DHLRecodeWavEvents",
    .pageClsid = nullptr,
    .pageName = nullptr,
};

}  // namespace platform::com::controls
