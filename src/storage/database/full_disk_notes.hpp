#pragma once
// Reads that went ahead on a full data disk without what they would only have recorded (a world's
// reconciliation with the disk and its activation, a source's probed status): the next opening or change
// records it again. Noted for the run, so that the host can tell the user why changes are refused.

namespace vantarel::storage {

void note_recording_skipped_disk_full();
// Whether a read skipped its recording on a full disk since the run started.
bool recording_skipped_disk_full();

}  // namespace vantarel::storage
