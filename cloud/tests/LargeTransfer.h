#pragma once

// The largest object an upload may be, uploaded and downloaded while the
// server's resident memory is watched, a download its client leaves midway,
// and uploads that are refused or cut short: the storage cases of both
// backends share these.

#include "CloudProcess.h"

#include <functional>
#include <string>

namespace tavelo::cloud::testing {

// The bytes of the largest object an upload may be, the same on every call.
const std::string& largestObject();

// Uploads the largest object allowed as `user`, with a length and chunked,
// downloads it whole and checks the bytes, the server's memory during the
// upload and the download (which must stay far below the object's size) and
// that a download left midway frees its connection. `label` names the
// backend in the figures it prints.
void expectLargeTransfersStreamed(const CloudProcess& cloud, const Session& user,
                                  const std::string& label);

// Uploads over the limit (announced or chunked) and one whose client leaves
// midway: each leaves no record, and `leftNothing` (the backend's own look
// at its bytes) holds after each.
void expectFailedUploadsLeaveNothing(const CloudProcess& cloud, const Session& user,
                                     const std::function<bool()>& leftNothing);

} // namespace tavelo::cloud::testing
