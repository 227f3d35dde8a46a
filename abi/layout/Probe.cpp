// Every public type of the library as a host compiles it, built once against
// the 0.1.0 headers (abi/0.1.0/include) and once against today's. The two
// builds must lay out every type alike: abi/check.sh compares the compiler's
// class dump of both (sizes, alignment, bases, the vtable's slots) and has
// abidiff compare the two shared objects' debug information (every data
// member's offset and type). Only names the 0.1.0 headers have are used.
#include "kestrix/Actions.h"
#include "kestrix/CArray.h"
#include "kestrix/CMap.h"
#include "kestrix/CString.h"
#include "kestrix/CipherTrust.h"
#include "kestrix/DataStore.h"
#include "kestrix/Kestrix.h"
#include "kestrix/NetConnection.h"
#include "kestrix/Records.h"
#include "kestrix/RecursiveLock.h"

#define KX_ACTION_CLASSES(X)                                                                                     \
    X(CAction) X(CAction_CreatSession) X(CAction_Verify) X(CAction_ITSVerify) X(CAction_TerminateSession)         \
    X(CAction_CheckPwd) X(CAction_ChangePwd) X(CAction_ITSVerifySession) X(CAction_QueryAccount)                  \
    X(CAction_QueryPosition) X(CAction_QueryHistory) X(CAction_CustomQuery) X(CAction_QuerySubOrder)              \
    X(CAction_QueryTrade) X(CAction_QueryMoneyVoucher) X(CAction_BodData) X(CAction_PlainQueryAccount)            \
    X(CAction_DdsOpen) X(CAction_Ping) X(CAction_CalcOrder) X(CAction_AddOrder) X(CAction_AddOrder41)             \
    X(CAction_CancelOrder) X(CAction_ChangeOrder) X(CAction_AddTTSOrder) X(CAction_AddStopOrder)                  \
    X(CAction_AddOAOOrder) X(CAction_AddOCOOrder) X(CAction_AddOAOStopOrder) X(CAction_AddStopOrder2)

namespace D = USER_QX_DATA;

#define KX_PARAMETER(Class) Class*,
#define KX_MAKE(Class) delete new Class;

// Takes a pointer to each type, so that the debug information describes them
// all; makes and destroys each action, so that its vtable is emitted.
extern "C" __attribute__((visibility("default"))) void kx_layout_probe(
    KX_ACTION_CLASSES(KX_PARAMETER) CAction_OAOLeg*, CKestrix*, CDataStore*, CAppliedReplies*, CNetConnection*,
    SocketInfo*, CQX_Currency*, D::orderItem*, D::positionItem*, D::bodPositionItem*, D::tradeItem*,
    D::historyItem*, D::errorderItem*, D::updateItem*, D::CombinationPosition*, D::order*, D::position*,
    D::bodPosition*, D::tradeQuery*, D::orderHistory*, D::errorder*, D::accountInfo*, D::session*,
    D::commission*, CString*, CStringArray*, CMapStringToString*, CMapStringToPtr*, CRecursiveLock*,
    CLockGuard*, CArray<D::CombinationPosition, D::CombinationPosition&>*, CArray<CQX_Currency, CQX_Currency&>*) {
    KX_ACTION_CLASSES(KX_MAKE)
    delete new CStringArray;
    delete new CMapStringToString;
    delete new CMapStringToPtr;
    delete new CArray<D::CombinationPosition, D::CombinationPosition&>;
    delete new CArray<CQX_Currency, CQX_Currency&>;
}
