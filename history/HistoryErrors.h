#pragma once

// Error codes of the service history. 0 is success.
namespace history {
constexpr int kOk = 0;
constexpr int kOpenFailed = -700;   // the file cannot be opened or made
constexpr int kNotAFile = -701;     // a folder or another non-file stands at the path
constexpr int kReadOnly = -702;     // the file or its folder cannot be written
constexpr int kNewerSchema = -703;  // written by a newer version; left unchanged
constexpr int kDamaged = -704;      // not a database, or its pages are malformed
constexpr int kBusy = -705;         // locked by another writer for longer than the time-out
constexpr int kDiskFull = -706;     // no space left for the event
constexpr int kWriteFailed = -707;  // any other failed write
constexpr int kQueryFailed = -708;  // a read of the history failed
constexpr int kSwitchedOff = -709;  // no history file is used
// The history server.
constexpr int kServerNotSet = -710;          // no server is named
constexpr int kServerUrlInvalid = -711;      // the name is no connection URL
constexpr int kServerUrlHasPassword = -712;  // the URL holds a password
constexpr int kServerUnreachable = -713;     // no connection (down, no route, no such database)
constexpr int kServerLoginRefused = -714;    // the login was refused or had no password
constexpr int kServerNoSchema = -715;        // no history tables yet, or older ones
constexpr int kServerNewerSchema = -716;     // tables of a newer version; left unchanged
constexpr int kServerFailed = -717;          // a request failed or the connection broke

// One of the server's codes; the others are the local file's, which its recorder tells.
constexpr bool IsServerCode(int code) {
    return code <= kServerNotSet && code >= kServerFailed;
}
}  // namespace history

// Their texts are in the one error space: GetErrorText (comm/ErrorSpace.h).
