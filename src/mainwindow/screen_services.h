#pragma once

#include "workspace/workspace_services.h"

#include <QPixmap>

class AppContext;
class Messages;

// The catalogue screens and the formula header screen that the formula register and the workspace
// open, tied together here so that those screens stay free of one another.
WorkspaceServices catalogueServices(AppContext& ctx, Messages& messages, const QPixmap& typePicture);
