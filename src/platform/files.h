// Files: the only code that opens, reads and writes files on disk.
//
// Names: a program file name may hold "\" as folder separator; osPath() (os_paths.h) maps it to
// "/" and is applied to every name handed to the file system here and nowhere else. Trailing blanks of a
// name never count.
//
// A FileUnit is one connection to an open file, with its own position, byte order and kind (text
// or binary). Two connections to the same file (a file opened on two units in shared mode, or
// opened for reading while this run writes it) share one underlying handle, so every write made
// through either is seen by the other in the order the writes were made. Access is buffered in
// the handle: sequential text lines and small binary values cost no system call each, and
// readBlock()/writeBlock() of large blocks go straight to the file.
//
// Reads return an IoStatus (End at the end of the file, Error on a failed or short read) and the
// caller decides. Writes and closes are checked here: a failure prints an "ERROR - " line naming
// the file and ends the run through the fatal exit (exits.h).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/failures.h"
#include "platform/os_paths.h"

namespace gm::platform {

enum class ByteOrder { Little, Big };
enum class [[nodiscard]] IoStatus{Ok = 0, End = -1, Error = 1};

// Whether a file (not a folder) of that name exists.
bool fileExists(std::string_view name);

// The name of an existing file for the given name: the name itself (mapped by osPath) when it
// exists, otherwise the one entry of the same folder whose name matches it ignoring case (the
// first in sorted order when several do). When nothing matches, the mapped name is returned
// unchanged. Readers of companion files (.hdr .prj .mid .shx .dbf) open names through this. The
// folder is read only when the exact name is missing, and once a run when the run keeps folder
// listings (dirs.h).
std::string resolveExistingPath(std::string_view name);
// Every existing file for the given name, each once: the name itself (mapped by osPath) when it
// exists, then each other entry of the same folder whose name matches it ignoring case, in sorted
// order (on a file system that ignores case, the entry the name reaches only).
std::vector<std::string> existingFilesIgnoringCase(std::string_view name);

// Size of an existing file in bytes; false when the file's status cannot be read.
bool fileSize(std::string_view name, int64_t& bytes);

// Last modification time of a file in whole seconds since 1970; false when the file's status
// cannot be read.
bool fileModificationTime(std::string_view name, int64_t& seconds);

// Identity of a file on disk (device and inode), to tell whether two names are the same file.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
// Identity of an existing file; false when it does not exist.
bool fileIdentity(std::string_view name, FileIdentity& id);

// Why a file cannot be made or written over at path (through osPath; the path itself, not the
// file being written under an output's name), as far as its status and its folder's tell, for a
// writer outside the FileUnits whose library gives no reason of the system's (netCDF): the
// system's text for a folder on the way that is missing or no folder, for a folder under the
// name, for a file or folder the run may not write. Empty when none of these stands in the way.
// Nothing is opened, made or changed.
std::string reasonPathCannotBeWritten(std::string_view path);

// Outputs are written under a temporary name and put in place once complete, the files of a grid
// or layer together: outputs.h.

// How a FileUnit opens its file.
struct FileOpenSpec {
    bool binary = false;    // byte stream (else text lines)
    bool write = false;     // writes allowed (else read only)
    bool create = false;    // created when missing (write only)
    bool truncate = false;  // emptied when it exists (write only)
    bool append = false;    // positioned at the end after opening
    ByteOrder order = ByteOrder::Little;
    int recordLength = 0;  // > 0: direct access with records of this many bytes
};

class FileHandle;  // the shared open file (files.cpp)

// A write or close that failed: reportFileFailure (failures.h).

class FileUnit {
public:
    FileUnit();
    ~FileUnit();  // closes without checks (the run's own paths close explicitly)
    FileUnit(const FileUnit&) = delete;
    FileUnit& operator=(const FileUnit&) = delete;

    // Opens name (through osPath). When this run already holds the same file open on another
    // FileUnit, that handle is shared. Returns false, with the system's reason in error, when
    // the file cannot be opened; nothing is printed.
    bool open(std::string_view name, const FileOpenSpec& spec, std::string* error = nullptr);
    // Closes the connection (the handle is closed with the last connection to it), writing out
    // buffered data. A failure is fatal: "ERROR - " line and the fatal exit.
    void close();
    // The same, without the fatal end: false when writing out or closing failed, with the
    // message in error ("Could not write out and close file "NAME" (reason)."; "Could not put
    // grid "res" in place (reason)." when the close was to put the file's set in place and a
    // lock on its names was not had). The connection is closed in any case.
    bool closeReporting(std::string* error);

    bool isOpen() const { return handle_ != nullptr; }
    // The name as given to open() (the program's form, without trailing blanks).
    const std::string& name() const { return name_; }
    const FileOpenSpec& spec() const { return spec_; }
    ByteOrder byteOrder() const { return spec_.order; }
    FileIdentity identity() const;

    // Position in bytes from the start of the file. A text opened for reading whose first bytes
    // are the UTF-8 byte-order mark (lineends.h) starts after it: no position before it is taken,
    // so every read of its lines or blocks from its start passes over the mark.
    int64_t position() const { return pos_; }
    void seek(int64_t position) { pos_ = position < textStart_ ? textStart_ : position; }
    void rewind() { pos_ = textStart_; }
    // Current size of the file, buffered writes included.
    int64_t size() const;
    // Whether the position is at or past the end of the file.
    bool atEnd() const { return pos_ >= size(); }
    // Direct access: positions at record rec (1-based) of spec().recordLength bytes.
    void seekRecord(int64_t rec);
    // Cuts the file at the current position (checked).
    void truncateHere();

    // Whether the file, opened as a text for reading, begins with a UTF-16 byte-order mark
    // (lineends.h): its lines are no lines of this reader, and its readers refuse it.
    bool utf16Text() const { return utf16_; }

    // Text. readLine gives the next line without its line break: a line feed, carriage returns
    // and a line feed, or a carriage return that no line feed follows after carriage returns
    // (lineends.h); End when no line is left. A last line without a line break is a line. The
    // byte-order marks a line begins with are passed over, as the one before the text is (the
    // position counts them).
    IoStatus readLine(std::string& line);
    // The same, as a view that stays valid until the next operation on any FileUnit.
    IoStatus readLineView(std::string_view& line);
    // Steps back to the start of the line before the position (the line just read), over its
    // line break as one.
    void backspace();
    // Writes text as it is / text and a line feed (checked).
    void writeText(std::string_view text);
    void writeLine(std::string_view text);

    // Bytes. readBlock reads up to n bytes and returns the count read (short at the end of the
    // file or on an error); writeBlock writes n bytes (checked).
    size_t readBlock(void* data, size_t n);
    void writeBlock(const void* data, size_t n);

    // Typed binary values in the unit's byte order.
    template <class T>
    IoStatus read(T& value) {
        return readArray(&value, 1);
    }
    template <class T>
    IoStatus readArray(T* values, size_t count) {
        static_assert(std::is_arithmetic_v<T>);
        size_t want = count * sizeof(T);
        size_t got = readBlock(values, want);
        if (needSwap()) swapEach(values, got / sizeof(T));
        if (got == want) return IoStatus::Ok;
        return got == 0 && atEnd() ? IoStatus::End : IoStatus::Error;
    }
    template <class T>
    void write(T value) {
        writeArray(&value, 1);
    }
    template <class T>
    void writeArray(const T* values, size_t count) {
        static_assert(std::is_arithmetic_v<T>);
        if (!needSwap()) {
            writeBlock(values, count * sizeof(T));
            return;
        }
        T chunk[512];
        while (count > 0) {
            size_t k = count < 512 ? count : 512;
            std::memcpy(chunk, values, k * sizeof(T));
            swapEach(chunk, k);
            writeBlock(chunk, k * sizeof(T));
            values += k;
            count -= k;
        }
    }

private:
    bool needSwap() const {
        return (spec_.order == ByteOrder::Big) != (std::endian::native == std::endian::big);
    }
    template <class T>
    static void swapEach(T* values, size_t count) {
        if constexpr (sizeof(T) > 1) {
            for (size_t i = 0; i < count; ++i) {
                unsigned char b[sizeof(T)];
                std::memcpy(b, &values[i], sizeof(T));
                for (size_t k = 0; k < sizeof(T) / 2; ++k) std::swap(b[k], b[sizeof(T) - 1 - k]);
                std::memcpy(&values[i], b, sizeof(T));
            }
        }
    }
    [[noreturn]] void fail(std::string_view what, int err) const;
    // The length of the line break at `at`, `seen` CRs long so far (they reached the window's
    // end): the CRs and the LF after them, or 1 (a CR alone).
    size_t returnsBreakLength(int64_t at, int64_t seen);

    std::shared_ptr<FileHandle> handle_;
    std::string name_;
    FileOpenSpec spec_;
    int64_t pos_ = 0;
    int64_t textStart_ = 0;  // after a byte-order mark
    bool utf16_ = false;     // a text read that begins with a UTF-16 mark
    std::string lineScratch_;
};

}  // namespace gm::platform
