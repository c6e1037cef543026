#include "frame/library_hooks.h"

namespace tvx {

// The colour map arrives with the palette conversions; until then there is
// nothing to reset.
void ResetLibraryColourMap() {}

}  // namespace tvx
