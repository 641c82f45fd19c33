#pragma once

// The four sides of a plot's data area.
enum class PlotAxis { Left, Right, Top, Bottom };
