#pragma once
// The object management menu: edit, delete, load, save and browse the objects
// of the one object base.
#include "shell/Workstation.h"

namespace kaze {

// Runs until "0" or Esc is the last key of an entry; returns with LastKey "1".
void ObjectManagementMenu(Workstation& ws);

}  // namespace kaze
