#include "editor/shell/MainMenuBar.h"

namespace zv::xq
{

MainMenuBar::MainMenuBar() = default;
MainMenuBar::~MainMenuBar() = default;

} // namespace zv::xq
