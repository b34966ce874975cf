// The title's touch-pad configuration page.
#include "ui/Title.h"

namespace ui {

void Title::initConfigInputOptions() { initOptions(); }

}  // namespace ui
