#pragma once

#include <optional>
#include <string>
#include <vector>

#include "doctor/DoctorSystem.h"

// The running system's devices as udev's library (libudev) gives them: the FTDI bridges, and
// the properties udev's rules gave a device (its database).
namespace doctorudev {

// True when udev keeps its database under runRoot (/run): not so in most containers.
bool Runs(const std::string& runRoot);
// Every device of FTDI's vendor id, as ListDoctorBridges gives them from sysfs.
std::vector<SDoctorBridge> ListBridges();
// The value of KEY udev gave the character device major:minor; nullopt when it gave none.
std::optional<std::string> DeviceProperty(unsigned major, unsigned minor, const std::string& key);

}  // namespace doctorudev
