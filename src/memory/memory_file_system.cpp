/*
 * Keeps a tree of directory nodes in memory and serves file calls from it. Path calls go through
 * locate, which walks from the root and gives raw pointers to the nodes; the tree's shared
 * pointers own them. An open stores such a pointer with an access mode and a position under a new
 * handle number, and later calls find that record through handleOf. The public fault fields are
 * looked at as the calls run, and some count down, so a test can set them between calls.
 */
#include "memory/memory_file_system.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace nubrix::host {

namespace {
constexpr std::uint64_t driveNumber = 1;
}

// The root takes its serial from nextSerial_, so that member must stay declared before root_:
// members are initialised in declaration order. The root gets serial 1.
MemoryFileSystem::MemoryFileSystem() : root_(newNode(Kind::directory)) {}

std::shared_ptr<MemoryFileSystem::Node> MemoryFileSystem::newNode(Kind kind) {
    auto node = std::make_shared<Node>();
    node->kind = kind;
    node->serial = nextSerial_++;
    return node;
}

std::optional<std::string> MemoryFileSystem::currentDirectory(char drive) const {
    if (drive != 'C') return std::nullopt;
    return currentDirectoryOfC;
}

// Two kinds of absence are kept apart: a bad drive or a missing directory on the way sets failure,
// while a missing last component leaves entry null with directory and name filled in, which is
// what create needs to add it.
MemoryFileSystem::Location MemoryFileSystem::locate(std::string_view path) const {
    const PathParts parts = splitPath(path);
    const auto find = [](const Node& directory, std::string_view component) -> Node* {
        std::vector<std::string> names;
        for (const auto& entry : directory.entries) names.push_back(entry.first);
        const auto name = matchEntry(component, names);
        return name ? directory.entries.at(*name).get() : nullptr;
    };
    Location location;
    if (parts.drive != 'C') {
        location.failure = FileFailure::pathNotFound;
        return location;
    }
    Node* directory = root_.get();
    for (const std::string& component : parts.directories) {
        directory = find(*directory, component);
        if (directory == nullptr || directory->kind != Kind::directory) {
            location.failure = FileFailure::pathNotFound;
            return location;
        }
    }
    location.directory = directory;
    location.name = parts.name;
    // A path with no last component names the directory itself, so the root comes back as its own
    // entry with an empty name.
    location.entry = parts.name.empty() ? directory : find(*directory, parts.name);
    return location;
}

OpenResult MemoryFileSystem::open(std::string_view path, FileAccess access) {
    const Location location = locate(path);
    if (location.failure) return {-1, location.failure};
    if (location.entry == nullptr) return {-1, FileFailure::fileNotFound};
    const Node& node = *location.entry;
    if (node.kind == Kind::directory) return {-1, FileFailure::accessRefused};
    if (node.readOnly && access != FileAccess::read) return {-1, FileFailure::accessRefused};
    // Checked last, so a missing or refused file reports its own failure even when the handles
    // have run out.
    if (handles_.size() >= handleLimit) return {-1, FileFailure::noFreeHandle};
    // Numbers count up and are not used again, so a closed handle stays unknown instead of
    // reaching a later file.
    const FileHandle handle = nextHandle_++;
    handles_[handle] = OpenFile{location.entry, access, 0};
    return {handle, std::nullopt};
}

std::optional<FileFailure> MemoryFileSystem::create(std::string_view path) {
    const Location location = locate(path);
    if (location.failure) return location.failure;
    // An existing entry counts as success and keeps its contents: create does not empty a file.
    // The root path ends here too, so the name added below is not empty.
    if (location.entry != nullptr) return std::nullopt;
    if (location.directory->readOnly) return FileFailure::accessRefused;
    if (directoryFull) return FileFailure::directoryFull;
    location.directory->entries[location.name] = newNode(Kind::file);
    return std::nullopt;
}

std::optional<FileFailure> MemoryFileSystem::remove(std::string_view path) {
    const Location location = locate(path);
    if (location.failure) return location.failure;
    if (location.entry == nullptr) return FileFailure::fileNotFound;
    if (location.entry->kind != Kind::file || location.entry->readOnly) return FileFailure::accessRefused;
    for (auto entry = location.directory->entries.begin(); entry != location.directory->entries.end();
         ++entry) {
        if (entry->second.get() == location.entry) {
            location.directory->entries.erase(entry);
            break;
        }
    }
    return std::nullopt;
}

MemoryFileSystem::OpenFile* MemoryFileSystem::handleOf(FileHandle handle) {
    const auto found = handles_.find(handle);
    return found == handles_.end() ? nullptr : &found->second;
}

// Shared by write and truncate, which draw on one count: with refusedWrites at 2, a write and then
// a truncation are refused and the third call goes through. Both check the handle and its access
// first, so a call refused for those does not use up a fault.
bool MemoryFileSystem::refuseNextWrite() {
    if (refusedWrites == 0) return false;
    --refusedWrites;
    return true;
}

ReadResult MemoryFileSystem::read(FileHandle handle, int count) {
    ++reads;
    OpenFile* file = handleOf(handle);
    if (file == nullptr || file->access == FileAccess::write) return {"", FileFailure::accessRefused};
    if (file->node->kind == Kind::characterDevice) return {};
    const std::string& contents = file->node->contents;
    // The position may lie past the end after a seek, and substr would throw there. With 10 bytes,
    // position 8 and count 5 give 2 bytes; position 15 starts at 10 and gives none. End of file is
    // thus empty bytes without a failure.
    const auto start = std::min<std::size_t>(contents.size(), file->position);
    std::string bytes = contents.substr(start, count);
    file->position += static_cast<std::int64_t>(bytes.size());
    return {bytes, std::nullopt};
}

WriteResult MemoryFileSystem::write(FileHandle handle, std::string_view bytes) {
    ++writes;
    OpenFile* file = handleOf(handle);
    if (file == nullptr || file->access == FileAccess::read) return {0, FileFailure::accessRefused};
    if (refuseNextWrite()) return {0, writeFailure};
    std::size_t taken = bytes.size();
    if (spaceLeft) {
        // A full drive shows as a short count, not as a failure: with 3 bytes left, a write of 5
        // takes 3, and the next takes 0. Overwritten bytes and bytes sent to a device use up space
        // as well.
        taken = std::min(taken, *spaceLeft);
        *spaceLeft -= taken;
    }
    std::string& contents = file->node->contents;
    if (file->node->kind == Kind::characterDevice) {
        contents.append(bytes.substr(0, taken));
        return {taken, std::nullopt};
    }
    const auto position = static_cast<std::size_t>(file->position);
    // Growing first keeps the position within the string, as replace requires, and fills a gap
    // with zero bytes: 3 bytes written at position 10 of a 4-byte file make it 13 long, with bytes
    // 4 to 9 zero.
    if (contents.size() < position + taken) contents.resize(position + taken);
    contents.replace(position, taken, bytes.substr(0, taken));
    file->position += static_cast<std::int64_t>(taken);
    return {taken, std::nullopt};
}

std::optional<FileFailure> MemoryFileSystem::seek(FileHandle handle, std::int64_t offset) {
    ++seeks;
    OpenFile* file = handleOf(handle);
    if (file == nullptr || offset < 0) return FileFailure::other;
    // Moving past the end is allowed and leaves the size alone; a later write or truncate there
    // makes the file longer.
    file->position = offset;
    return std::nullopt;
}

std::optional<FileFailure> MemoryFileSystem::truncate(FileHandle handle) {
    ++truncations;
    OpenFile* file = handleOf(handle);
    if (file == nullptr || file->access == FileAccess::read) return FileFailure::accessRefused;
    if (refuseNextWrite()) return writeFailure;
    // The size becomes the position, which cuts the file or extends it with zero bytes. A device
    // keeps its record and still reports success.
    if (file->node->kind == Kind::file) file->node->contents.resize(file->position);
    return std::nullopt;
}

std::optional<FileFailure> MemoryFileSystem::close(FileHandle handle) {
    // The handle and its lock are gone even when the close then reports a failure, so closing it
    // again gives `other`. An unknown handle does not use up a refused close.
    if (handles_.erase(handle) == 0) return FileFailure::other;
    if (refusedCloses == 0) return std::nullopt;
    --refusedCloses;
    return writeFailure;
}

FileStatus MemoryFileSystem::stat(FileHandle handle) {
    const OpenFile* file = handleOf(handle);
    if (file == nullptr) return {};
    return {file->node->kind == Kind::characterDevice, static_cast<std::int64_t>(file->node->contents.size()),
            FileIdentity{driveNumber, file->node->serial}};
}

// The lock belongs to the handle but is compared by node, so a file opened under its second name
// conflicts too. Locking the same handle twice succeeds. Reads and writes do not look at the lock;
// it stops other calls of this method.
std::optional<FileFailure> MemoryFileSystem::lockForOutput(FileHandle handle) {
    OpenFile* file = handleOf(handle);
    if (file == nullptr) return FileFailure::other;
    for (const auto& [other, open] : handles_) {
        if (other != handle && open.node == file->node && open.locked) return FileFailure::lockViolation;
    }
    file->locked = true;
    return std::nullopt;
}

// Setup goes around the faults and the read-only flags, and throws where a file call would return
// a failure. An existing name gets a fresh node with a new serial.
MemoryFileSystem::Node& MemoryFileSystem::addEntry(std::string_view path, Kind kind) {
    const Location location = locate(path);
    if (location.failure || location.name.empty()) {
        throw std::invalid_argument("no directory for " + std::string(path));
    }
    auto& node = location.directory->entries[location.name];
    node = newNode(kind);
    return *node;
}

void MemoryFileSystem::addDirectory(std::string_view path, bool readOnly) {
    addEntry(path, Kind::directory).readOnly = readOnly;
}

void MemoryFileSystem::addFile(std::string_view path, std::string_view contents, bool readOnly) {
    Node& node = addEntry(path, Kind::file);
    node.contents = contents;
    node.readOnly = readOnly;
}

void MemoryFileSystem::addCharacterDevice(std::string_view path) { addEntry(path, Kind::characterDevice); }

void MemoryFileSystem::addSecondName(std::string_view path, std::string_view existingPath) {
    const Location existing = locate(existingPath);
    const Location location = locate(path);
    if (existing.failure || existing.entry == nullptr || existing.entry->kind == Kind::directory ||
        location.failure || location.name.empty()) {
        throw std::invalid_argument("no second name " + std::string(path));
    }
    // The raw pointer from locate cannot share ownership, so the loop finds the shared pointer
    // that holds the node. Adding to the same map meanwhile is fine, since std::map insertion
    // leaves its iterators valid.
    for (const auto& entry : existing.directory->entries) {
        if (entry.second.get() == existing.entry) location.directory->entries[location.name] = entry.second;
    }
}

// A directory gives nothing as well, so an empty result does not prove that the name is free.
std::optional<std::string> MemoryFileSystem::contents(std::string_view path) const {
    const Location location = locate(path);
    if (location.failure || location.entry == nullptr || location.entry->kind == Kind::directory) {
        return std::nullopt;
    }
    return location.entry->contents;
}

}  // namespace nubrix::host
