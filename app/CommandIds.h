// The command numbers of the menu and the accelerators. The program's own start at 32771; the
// standard document, edit, pane and application commands keep their usual numbers. Each QAction
// carries its number as data, so the menu can be checked against this table.
#pragma once

namespace tarlo {

enum CommandId : int {
    ID_NETWORK_CREATE = 32771,
    ID_NETWORK_TRAIN = 32772,
    ID_NETWORK_SAVE = 32773,
    ID_NETWORK_LOAD = 32774,
    ID_GESTURE_GALLERY = 32775,
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_SAVE = 57603,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_UNDO = 57643,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,
};

} // namespace tarlo
