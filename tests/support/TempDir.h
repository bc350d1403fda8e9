#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrion::testing {

// A fresh, empty folder for one test, removed with everything in it when the test ends.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    void Write(const std::string& name, const std::string& content) const;
    bool Exists(const std::string& name) const;
    std::vector<std::uint8_t> ReadBytes(const std::string& name) const;
    std::string ReadText(const std::string& name) const;

private:
    std::string m_path;
};

}  // namespace kestrion::testing
