// A read-only view of a whole existing file: opened, sized, mapped into memory and
// released again. The view is read in place; nothing is copied.
#pragma once

#include <cstdint>

namespace platform {

struct FileView {
    const unsigned char* data = nullptr;  // start of the mapped view, null until mapped
    std::uint64_t size = 0;               // the file's size in bytes, known once opened
    std::intptr_t file = -1;              // the open file (a descriptor or a handle), -1 when closed
    void* mapping = nullptr;              // the mapping object that backs the view (Win32 only)
};

enum FileViewStatus { file_view_ok = 0, file_view_mapping_failed = 1, file_view_view_failed = 2 };

// Opens an existing file for reading, shared with other readers, with a random-access hint,
// and takes its size. Returns 1 when it opened, 0 otherwise (the view stays empty).
int file_view_open(const char* path, FileView* view);

// Maps the whole opened file read-only and closes the file itself (the mapping keeps it).
// Returns file_view_ok with view->data set, or the step that failed (the file is closed
// and the view empty then).
int file_view_map(FileView* view);

// Unmaps the view and closes whatever of the file and its mapping is still open.
void file_view_close(FileView* view);

// The operating system's code of the last failed call on this thread.
unsigned long file_view_last_error();

}  // namespace platform
