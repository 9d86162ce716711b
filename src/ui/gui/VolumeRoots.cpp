/*
 * Turns the mounted file systems into roots for a directory tree, each holding a path that ends in
 * "/", a drive label and an image index. ClassifyVolume filters and labels a single mount.
 * MountedVolumes runs ClassifyVolume over QStorageInfo's list, forces "/" to be a local disk,
 * keeps the first root per path and moves "/" to the front. RootOf then maps a directory to the
 * root whose path is its longest folder-wise prefix.
 */
#include "ui/gui/VolumeRoots.h"

#include <QStorageInfo>

#include <algorithm>
#include <set>

namespace corvane {

namespace {

// Compares the first prefix.size() characters of text with prefix, so an empty prefix matches any
// text and a text shorter than the prefix never matches.
bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The trailing "/" makes prefix tests go folder by folder: "/mnt/data" becomes "/mnt/data/", which
// no longer matches "/mnt/database/". An empty path becomes "/".
std::string WithSeparator(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

}  // namespace

std::optional<VolumeRoot> ClassifyVolume(const std::string& mountPoint,
                                         const std::string& fileSystem) {
    static const std::set<std::string> pseudo = {
        "proc",       "sysfs",      "devtmpfs",  "devpts",          "cgroup",     "cgroup2",
        "securityfs", "debugfs",    "tracefs",   "pstore",          "bpf",        "mqueue",
        "hugetlbfs",  "configfs",   "fusectl",   "binfmt_misc",     "autofs",     "nsfs",
        "efivarfs",   "rpc_pipefs", "selinuxfs", "fuse.gvfsd-fuse", "fuse.portal"};
    static const std::set<std::string> network = {"nfs",  "nfs4",       "cifs", "smbfs",
                                                  "smb3", "fuse.sshfs", "9p"};
    if (mountPoint.empty() || pseudo.count(fileSystem) != 0) return {};
    // Mounts under /media/ or /run/media/ count as removable, and that also exempts them from the
    // hidden-prefix test below: "/run/media/u/stick" is kept although it lies under /run.
    const bool removable =
        StartsWith(mountPoint, "/media/") || StartsWith(mountPoint, "/run/media/");
    // A mount is hidden when it equals one of these paths or lies below it: "/devices" passes,
    // while "/dev" and "/dev/shm" are dropped.
    for (const char* hidden : {"/proc", "/sys", "/dev", "/run"})
        if (!removable &&
            (mountPoint == hidden || StartsWith(mountPoint, std::string(hidden) + "/")))
            return {};

    VolumeRoot root;
    root.path = WithSeparator(mountPoint);
    // The label drops a trailing slash except for "/" itself: "/mnt/x/" gives "(/mnt/x)", and "/"
    // gives "(/)".
    const std::string drive = mountPoint.size() > 1 && mountPoint.back() == '/'
                                  ? mountPoint.substr(0, mountPoint.size() - 1)
                                  : mountPoint;
    // The order of the tests decides the label: a removable iso9660 or tmpfs mount is still named
    // a CD/DVD or RAM disk. Only these two branches change the image from the kHardDiskImage
    // default.
    if (fileSystem == "iso9660" || fileSystem == "udf") {
        root.text = "CD/DVD Drive (" + drive + ")";
        root.image = kDiscImage;
    } else if (fileSystem == "tmpfs" || fileSystem == "ramfs") {
        root.text = "RAM Disk (" + drive + ")";
        root.image = kDiscImage;
    } else if (removable) {
        root.text = "Floppy Drive (" + drive + ")";
    } else if (network.count(fileSystem) != 0) {
        root.text = "Unknown Drive (" + drive + ")";
    } else {
        root.text = "Local Disk (" + drive + ")";
    }
    return root;
}

std::vector<VolumeRoot> MountedVolumes() {
    std::vector<VolumeRoot> roots;
    std::set<std::string> seen;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid()) continue;
        const std::string mountPoint = volume.rootPath().toStdString();
        auto root = ClassifyVolume(mountPoint, volume.fileSystemType().toStdString());
        // The root of the file system is a disk whatever backs it (overlay
        // in a container, for one).
        if (mountPoint == "/") root = VolumeRoot{"/", "Local Disk (/)", kHardDiskImage};
        // insert reports false for a path already seen, so only the first volume listed at a mount
        // point is kept.
        if (root && seen.insert(root->path).second) roots.push_back(*root);
    }
    // "/" is added even when QStorageInfo did not list it, so the tree always has a root for it.
    if (seen.count("/") == 0) roots.push_back(VolumeRoot{"/", "Local Disk (/)", kHardDiskImage});
    // stable_partition moves the "/" entry to the front and keeps the others in the order the list
    // gave them.
    std::stable_partition(roots.begin(), roots.end(),
                          [](const VolumeRoot& root) { return root.path == "/"; });
    return roots;
}

// Returns -1 for an empty list or when no root path is a prefix. With roots "/" and "/mnt/data/",
// "/mnt/data/x" becomes "/mnt/data/x/" and matches both; the longer one wins. Between equal
// lengths, the earlier index stays because the test is strict.
int RootOf(const std::vector<VolumeRoot>& roots, const std::string& directory) {
    const std::string folder = WithSeparator(directory);
    int best = -1;
    for (std::size_t i = 0; i < roots.size(); ++i) {
        const std::string& path = roots[i].path;
        if (StartsWith(folder, path) &&
            (best < 0 || path.size() > roots[static_cast<std::size_t>(best)].path.size()))
            best = static_cast<int>(i);
    }
    return best;
}

}  // namespace corvane
