#pragma once

#include "Components/Platform/Base/Base.h"

/// The tablet facade: contexts that turn the pens' samples into packets
/// with cursor, buttons, position, pressure and orientation, kept in a
/// queue per context and announced to the context's window by WT_PACKET
/// messages. The program finds the calls at run time in the virtual
/// "Wintab32" module (LoadLibraryW, GetProcAddress), which is always
/// there; its tablet is, while a pen is.
///
/// The tablet: one device, the first pen (or eraser) the display or the
/// tests declared; while none is declared it reports no device. It covers
/// the virtual screen with the dots of its pen (10 per pixel for injected
/// pens). Cursor 1 is the pen's tip, cursor 2 its eraser end.
///
/// Packets: only the layout of lcPktData 0x17E0 is offered (PACKET below,
/// all fields absolute); a context asking for another is refused. X and Y
/// map the context's system rectangle (lcSysOrg, lcSysExt, screen pixels)
/// onto its output rectangle (lcOutOrg, lcOutExt), Y counting upward from
/// the bottom of the screen; the fraction of a screen pixel survives in
/// the output units. Each sample of a pen in range makes one packet; a pen
/// that leaves range while touching makes one more with no button held.
/// The packet goes to the topmost enabled context (WTOverlap moves a
/// context to the top, a new context starts there) and its window gets
/// WT_PACKET with wParam the packet's serial number and lParam the
/// context. A full queue loses the new packet.
///
/// Records use fixed-width fields. Threads: any; contexts and queues are
/// guarded by the window core's lock.

struct HCTX__;
using HCTX = HCTX__*;

/// A fixed-point number, 16 bits of fraction.
using FIX32 = DWORD;
inline constexpr FIX32 fix32(int whole) {
    return static_cast<FIX32>(whole) << 16;
}

/// The message of a packet, at the default message base.
inline constexpr UINT WT_DEFBASE = 0x7FF0;
inline constexpr UINT WT_PACKET = WT_DEFBASE + 0;

// Categories and indexes of WTInfoA.
inline constexpr UINT WTI_INTERFACE = 1;
inline constexpr UINT IFC_NDEVICES = 4;
inline constexpr UINT WTI_DEFCONTEXT = 3;
inline constexpr UINT WTI_DEFSYSCTX = 4;
inline constexpr UINT WTI_DEVICES = 100;
inline constexpr UINT DVC_X = 12;
inline constexpr UINT DVC_Y = 13;
inline constexpr UINT DVC_Z = 14;
inline constexpr UINT DVC_NPRESSURE = 15;
inline constexpr UINT WTI_CURSORS = 200;
inline constexpr UINT CSR_BUTTONS = 4;
inline constexpr UINT CSR_SYSBTNMAP = 8;
inline constexpr UINT CTX_OUTORGX = 19;
inline constexpr UINT CTX_OUTORGY = 20;
inline constexpr UINT CTX_OUTEXTX = 22;
inline constexpr UINT CTX_OUTEXTY = 23;
inline constexpr UINT CTX_SYSORGX = 29;
inline constexpr UINT CTX_SYSORGY = 30;
inline constexpr UINT CTX_SYSEXTX = 31;
inline constexpr UINT CTX_SYSEXTY = 32;

// Context options.
inline constexpr UINT CXO_SYSTEM = 0x0001;
inline constexpr UINT CXO_MESSAGES = 0x0004;
inline constexpr UINT CXO_CSRMESSAGES = 0x0008;

// Packet fields (lcPktData).
using WTPKT = DWORD;
inline constexpr WTPKT PK_CURSOR = 0x0020;
inline constexpr WTPKT PK_BUTTONS = 0x0040;
inline constexpr WTPKT PK_X = 0x0080;
inline constexpr WTPKT PK_Y = 0x0100;
inline constexpr WTPKT PK_Z = 0x0200;
inline constexpr WTPKT PK_NORMAL_PRESSURE = 0x0400;
inline constexpr WTPKT PK_ORIENTATION = 0x1000;
/// The one packet layout offered.
inline constexpr WTPKT kWintabPacketData =
    PK_CURSOR | PK_BUTTONS | PK_X | PK_Y | PK_Z | PK_NORMAL_PRESSURE | PK_ORIENTATION;

// Axis units.
inline constexpr UINT TU_NONE = 0;
inline constexpr UINT TU_INCHES = 1;
inline constexpr UINT TU_CENTIMETERS = 2;

// System button actions of a cursor's button map (CSR_SYSBTNMAP).
inline constexpr BYTE SBN_NONE = 0;
inline constexpr BYTE SBN_LCLICK = 1;
inline constexpr BYTE SBN_LDBLCLICK = 2;
inline constexpr BYTE SBN_LDRAG = 3;
inline constexpr BYTE SBN_RCLICK = 4;
inline constexpr BYTE SBN_RDBLCLICK = 5;
inline constexpr BYTE SBN_RDRAG = 6;
inline constexpr BYTE SBN_MCLICK = 7;
inline constexpr BYTE SBN_MDBLCLICK = 8;
inline constexpr BYTE SBN_MDRAG = 9;

/// The range of a device axis; the resolution is in lines per unit.
struct AXIS {
    LONG axMin = 0;
    LONG axMax = 0;
    UINT axUnits = TU_NONE;
    FIX32 axResolution = 0;
};

/// A context's description.
struct LOGCONTEXTA {
    char lcName[40] = {};
    UINT lcOptions = 0;
    UINT lcStatus = 0;
    UINT lcLocks = 0;
    UINT lcMsgBase = WT_DEFBASE;
    UINT lcDevice = 0;
    UINT lcPktRate = 0;
    WTPKT lcPktData = 0;
    WTPKT lcPktMode = 0;
    WTPKT lcMoveMask = 0;
    DWORD lcBtnDnMask = 0;
    DWORD lcBtnUpMask = 0;
    LONG lcInOrgX = 0;
    LONG lcInOrgY = 0;
    LONG lcInOrgZ = 0;
    LONG lcInExtX = 0;
    LONG lcInExtY = 0;
    LONG lcInExtZ = 0;
    LONG lcOutOrgX = 0;
    LONG lcOutOrgY = 0;
    LONG lcOutOrgZ = 0;
    LONG lcOutExtX = 0;
    LONG lcOutExtY = 0;
    LONG lcOutExtZ = 0;
    FIX32 lcSensX = 0;
    FIX32 lcSensY = 0;
    FIX32 lcSensZ = 0;
    BOOL lcSysMode = FALSE;
    int32_t lcSysOrgX = 0;
    int32_t lcSysOrgY = 0;
    int32_t lcSysExtX = 0;
    int32_t lcSysExtY = 0;
    FIX32 lcSysSensX = 0;
    FIX32 lcSysSensY = 0;
};

/// The pen's orientation: azimuth clockwise from the screen's up, 0..3599,
/// and altitude above the tablet, 0..900 (a pen upright is 900), in tenths
/// of a degree; no twist is reported (0).
struct ORIENTATION {
    int32_t orAzimuth = 0;
    int32_t orAltitude = 0;
    int32_t orTwist = 0;
};

/// A packet of lcPktData 0x17E0, 36 bytes: the fields in the tablet's
/// order. Buttons: bit 0 the tip (or eraser) touching, bit 1 the barrel
/// button, bit 2 the second barrel button.
struct PACKET {
    UINT pkCursor = 0;
    DWORD pkButtons = 0;
    LONG pkX = 0;
    LONG pkY = 0;
    LONG pkZ = 0;
    UINT pkNormalPressure = 0;
    ORIENTATION pkOrientation;
};
static_assert(sizeof(PACKET) == 36, "the packet layout is fixed");

/// Answers an item of the category (index 0: the whole record) into
/// `output` and returns its size in bytes; with no output only the size.
/// WTInfoA (0, 0, null) answers the size of the largest item, 0 for an
/// unknown category or index.
UINT WTInfoA(UINT category, UINT index, LPVOID output);
/// Opens a context for the window: null for a null window or description,
/// another packet layout, no tablet, or when opening fails.
HCTX WTOpenA(HWND window, LOGCONTEXTA* context, BOOL enable);
BOOL WTClose(HCTX context);
/// Copies the queued packets with serials begin..end (at most `maximum`)
/// and leaves them queued; answers how many (also in *copied).
int WTDataPeek(HCTX context, UINT begin, UINT end, int maximum, LPVOID packets, int* copied);
/// Copies the queued packets with serials begin..end (at most `maximum`)
/// and removes every packet up to `end`, older ones included; answers how
/// many were copied (also in *copied).
int WTDataGet(HCTX context, UINT begin, UINT end, int maximum, LPVOID packets, int* copied);
/// The serials of the oldest and the newest queued packet; FALSE when the
/// queue is empty.
BOOL WTQueuePacketsEx(HCTX context, UINT* oldest, UINT* newest);
/// A disabled context gets no packets.
BOOL WTEnable(HCTX context, BOOL enable);
/// Moves the context to the top of the overlap order, or to the bottom.
BOOL WTOverlap(HCTX context, BOOL toTop);
/// The queue's capacity, 1..1024 packets; its packets are dropped.
BOOL WTQueueSizeSet(HCTX context, int packets);
