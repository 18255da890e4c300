// The module's resources on the Linux layer: the two registration scripts byte for byte and the
// type library in the layer's byte form, exported as the table the layer's FindResourceW reads.
#include "platform/module_ids.h"
#include "platform/resource_table.h"
#include "platform/typelib.h"
#include "server/module_scripts.h"

namespace {

const unsigned char AppIdScript[] = {
#include "appid.rgs.inc"
};
const unsigned char ClassScript[] = {
#include "effect_class.rgs.inc"
};

const layer::TypeLibImage TypeLibrary = {
    {'T', 'L', 'B', '1'},
    LIBID_VEDUDUZODlllib,
    1,
    0,
    0x0409,
    SYS_WIN32,
    8,  // LIBFLAG_FHASDISKIMAGE, as the interface compiler sets it
    u"VEDUDUZODlllib",
};

constexpr WORD English = 0x0409;

const layer::ResourceEntry Resources[] = {
    {u"REGISTRY", MAKEINTRESOURCEW(AppIdScriptId), English, AppIdScript, sizeof AppIdScript},
    {u"REGISTRY", MAKEINTRESOURCEW(ClassScriptId), English, ClassScript, sizeof ClassScript},
    {u"TYPELIB", MAKEINTRESOURCEW(1), English, &TypeLibrary, sizeof TypeLibrary},
};

}  // namespace

extern "C" const layer::ResourceTable LayerResourceTable = {Resources, 3};
