// Where the draw test puts a touch: through the panel record's calibration,
// rotated, scaled to the client area; and its two button cells.
#pragma once

#include "Win32Api.h"
#include "screen/calibration_mapping.h"
#include "screen/device_panel_parameter.h"

// A calibrated point clamped to 0..65535, turned by ROTATION quarter turns and
// scaled onto CLIENT (Y upward on the panel, downward on the screen).
POINT ToClient(PanelPoint calibrated, DWORD rotation, const RECT& client);

enum class DrawCell { Clear, Quit };

// The cell's bounds: second and seventh cell of the 8 x 8 grid, second row
// from the bottom.
RECT CellBounds(DrawCell cell, const RECT& client);
// Strictly inside: a point on a bound is outside.
bool InsideCell(DrawCell cell, const RECT& client, int x, int y);
