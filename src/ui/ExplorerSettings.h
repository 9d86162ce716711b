#pragma once

#include <string>

namespace corvane {

// What the explorer's widgets need of the user's settings, held by their
// owner: the application's settings record takes these in with the rest.
struct ExplorerSettings {
    std::string lastDirectory;  // the folder shown last; ends with a separator
    int onDelete = 1;           // ask before securities are deleted
    int onOverwrite = 1;        // ask before an added security replaces one
    int showChart = 0;          // the chart pane shows under the list
    int chartHeight = 0;        // its height in pixels; 0 until the user sets one

    bool operator==(const ExplorerSettings&) const = default;
};

}  // namespace corvane
