#pragma once
// Copies of the game's saves, made before the first change of a loaded story.

#include "platform/path.h"
#include <string>

// Copies the saves folder into backups\NAME\saves under the data folder, NAME being the local
// date and time, and checks that every file has a copy of the same size. `name` receives NAME
// as soon as it is formed, `saves_folder` (when given) the folder copied. False when there is
// no usable copy; the log says why. Never throws. Script thread only; holds the script for as
// long as the copy takes.
bool backup_saves(std::string& name, Path* saves_folder = nullptr);
