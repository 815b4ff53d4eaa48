#pragma once
// What every object base that kaze-data makes begins with, as the shipped
// default base does: its title object (position 0, shown by the menus and
// never found by name) and its cube ("cube ", side 2 about its origin).
#include "objects/ObjectBase.h"
#include "platform/Error.h"
#include "platform/Expected.h"

namespace kaze::labdata {

// The first two definitions of the shipped workspace's DEFLT.STR.
Expected<ObjectList, Error> ShippedTitleAndCube();

}  // namespace kaze::labdata
