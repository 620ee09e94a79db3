// The inputs of a batch: files given one by one, and folders that stand for
// the files in them that Tarnwick converts (waveform captures ".bin",
// measurement logs ".mlg", sample logs ".slg", in any case), in name order,
// with or without their subfolders. Paths are UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Whether the file name ends in an extension Tarnwick converts.
bool HasInputExtension(const std::string& path);

// Whether `path` names a folder.
bool IsFolderPath(const std::string& path);

// Name order as people read it: runs of digits compare by their value
// (run2 before run10), everything else byte by byte.
bool NaturalLess(const std::string& a, const std::string& b);

// The files of `folder` that Tarnwick converts, in NaturalLess order; with
// `recurse`, those of every subfolder too. An unreadable folder gives none.
std::vector<std::string> InputsInFolder(const std::string& folder, bool recurse);

// `paths` with every folder replaced by InputsInFolder; files stay as given,
// in order. The folders that hold no such file are added to `emptyFolders`
// when it is given.
std::vector<std::string> ExpandFolders(const std::vector<std::string>& paths, bool recurse,
                                       std::vector<std::string>* emptyFolders = nullptr);

// Where a batch stands while file `index` (from 0) of `count` runs:
// "3 of 12: run3.bin", the name without its folder. The dialog's title and
// the command line's bar say it alike.
std::string BatchPlaceText(std::size_t index, std::size_t count, const std::string& path);
