#pragma once
// The record the configuration commands' stand-in store holds: config.json and the docks'
// notice have no native counterpart, so the commands read and change this one in memory.
#include "config/config.h"

namespace vm {

Config& stand_in_config_record();
// Times update_config_locked ran since the last reset.
int& stand_in_config_updates();

}  // namespace vm
