// The doctor on the machine that runs the tests: the user and group databases through the C
// library, the devices through libudev as against sysfs.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>

#include "doctor/DoctorSystem.h"
#include "doctor/DoctorSystemUdev.h"

namespace {
// The group databases are the system's, wherever their entries come from (LDAP, sssd): a
// group file beside the roots is not asked, and a user's own group counts as theirs.
TEST(DoctorRunningSystem, GroupsComeFromTheSystemsDatabases) {
    SDoctorRoots roots = SDoctorRoots::System();
    roots.etc = "/nonexistent";
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    const std::string name = user->pw_name;
    const gid_t primary = user->pw_gid;
    const group* own = ::getgrgid(primary);
    ASSERT_NE(own, nullptr);
    const std::string ownName = own->gr_name;

    EXPECT_EQ(GroupName(roots, primary), ownName);
    EXPECT_TRUE(UserIsInGroup(roots, ownName, name));
    EXPECT_FALSE(UserIsInGroup(roots, "no-such-group-here", name));
    EXPECT_FALSE(UserIsInGroup(roots, ownName, "no-such-user-here"));
}

std::string Real(const std::string& path) {
    std::error_code error;
    const auto real = std::filesystem::canonical(path, error);
    return error ? path : real.string();
}

// libudev lists the bridges sysfs shows, with the same names, texts and ports.
TEST(DoctorRunningSystem, LibudevListsWhatSysfsShows) {
    const auto fromUdev = doctorudev::ListBridges();
    const auto fromSysfs = ListDoctorBridges(SDoctorRoots::Under(""));
    ASSERT_EQ(fromUdev.size(), fromSysfs.size());
    for (std::size_t i = 0; i < fromUdev.size(); ++i) {
        const SDoctorBridge& a = fromUdev[i];
        const SDoctorBridge& b = fromSysfs[i];
        EXPECT_EQ(a.Label(), b.Label());
        EXPECT_EQ(a.product, b.product);
        EXPECT_EQ(a.description, b.description);
        EXPECT_EQ(a.UsbNode("/dev"), b.UsbNode("/dev"));
        EXPECT_EQ(a.devNumbers, b.devNumbers);
        ASSERT_EQ(a.interfaces.size(), b.interfaces.size()) << a.Label();
        for (std::size_t j = 0; j < a.interfaces.size(); ++j) {
            EXPECT_EQ(a.interfaces[j].name, b.interfaces[j].name);
            EXPECT_EQ(a.interfaces[j].driver, b.interfaces[j].driver);
        }
        const auto ttysA = a.Ttys(), ttysB = b.Ttys();
        ASSERT_EQ(ttysA.size(), ttysB.size()) << a.Label();
        for (std::size_t j = 0; j < ttysA.size(); ++j) {
            EXPECT_EQ(ttysA[j].name, ttysB[j].name);
            EXPECT_EQ(ttysA[j].devNumbers, ttysB[j].devNumbers);
            EXPECT_EQ(Real(ttysA[j].sysfsPort), Real(ttysB[j].sysfsPort));
        }
    }
}
}  // namespace
