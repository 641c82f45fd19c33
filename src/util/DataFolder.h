#pragma once

#include <QString>

// The folder of the data the program keeps for itself (the log of saved files, the journals of
// running scans): the desktop's data folder, then "Tavrel/Lumivane". Built from the organisation
// and application names directly, so the window and the command line, which name themselves
// differently, share it.
QString application_data_folder();
