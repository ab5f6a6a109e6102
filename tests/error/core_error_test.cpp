// Every kind against the user record and log text it must produce, word for word.

#include <gtest/gtest.h>
#include <algorithm>

#include <cerrno>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "error/core_error.hpp"
#include "error/error_log.hpp"
#include "json/codec.hpp"
#include "support/text_patterns.hpp"

namespace vantarel {
namespace {

using records::CommandError;
using records::ErrorCode;

// Records what conversions write to the log, in place of the diagnostics module.
struct RecordingLog final : ErrorLog {
    // Owned strings, because two of the three texts can arrive as string_view arguments that need
    // not outlive the call. The tests read the entries after the conversion has returned, when
    // such a view could dangle.
    struct Entry {
        std::string context, message, details;
    };
    // Grows with each logged conversion and is shared by the tests that run in one process. A test
    // that counts entries or reads them by index has to clear the vector first, or it sees what
    // earlier tests left behind.
    std::vector<Entry> entries;
    // Renders the error while the reference is still valid and keeps the two forms apart:
    // log_text() becomes the message and debug_form() the details. An OpenFileFailed error, for
    // instance, leaves "OpenFileFailed" in details, and the native-error test reads exactly that.
    void error_event(std::string_view context, const CoreError& error) override {
        entries.push_back({std::string(context), error.log_text(), error.debug_form()});
    }
    // Takes text that has no CoreError behind it, so nothing is rendered and the three arguments
    // are stored as they came. Both overrides fill the same vector, which is what lets a test
    // check the order in which the two sorts of event were written.
    void error_message(std::string_view context, std::string_view message, std::string_view details) override {
        entries.push_back({std::string(context), std::string(message), std::string(details)});
    }
};

// Returns the one log shared by the tests that look at logging. The function-local static runs its
// initializer on the first call alone, so the log is installed once however many tests ask for it.
// It stays installed afterwards, so conversions in later tests of the same process add entries
// too.
RecordingLog& recording_log() {
    static RecordingLog* log = [] {
        // Deliberately kept on the heap with no delete: the installed pointer has to stay valid
        // for conversions made later in the process. A plain static object would be destroyed at
        // exit while the pointer to it could still be in use.
        auto* l = new RecordingLog;
        // Installed before the reference is handed out, so a caller can convert an error straight
        // after recording_log() returns and find the entry in the vector.
        install_error_log(l);
        return l;
    }();
    return *log;
}

// One row of expected output for a kind whose record follows from the kind, plus at most one
// detail text. Kinds whose message carries an SQLite code, an OS error number or a reference do
// not fit this shape and have tests of their own further down.
struct FixedKind {
    // Rows are identified by this member and not by their position. The table is not in enum
    // order: CommandUnavailable and ManagedLinkInside stand in the middle here but at the end of
    // kClasses, whose order is checked against the enum.
    ErrorKind kind;
    // Coarser than the kind, so several kinds share a code: InvalidFolder and InvalidFile are both
    // validation. A client that needs to tell them apart has the message, not the code.
    ErrorCode code;
    // Set per kind and not derivable from the code. Within conflict, RevisionConflict is true and
    // DuplicateFolder is false; within not_found, EntryMissing is true and NotFound is false.
    bool retryable;
    const char* message;  // "{detail}" marks where the detail goes
    // May carry the same slot as the message, and the two are filled independently:
    // DatabaseInvariant has a slot here but none in its message. It also separates kinds that look
    // alike to the user, such as CorruptPath, UnsupportedSchema and CorruptData, which share one
    // message but have three log texts.
    const char* log_text;
};

// The expected texts are written out in full and not built from the production code, so a changed
// word there shows up as a failure here. Adding a kind needs a row in this table, a row in
// kClasses at the enum position, and a case in make() if the kind carries data. The array has no
// stated length, since the first test takes its size and compares it with kErrorKindCount.
const FixedKind kFixedKinds[] = {
    {ErrorKind::Migration, ErrorCode::database, true, "The local storage could not be updated.",
     "database migration failed"},
    {ErrorKind::Io, ErrorCode::io, true, "The registered source is currently unavailable.",
     "filesystem metadata could not be read"},
    {ErrorKind::InvalidFolder, ErrorCode::validation, false, "Choose an existing, readable folder.",
     "the selected path is not a readable directory"},
    {ErrorKind::InvalidFile, ErrorCode::validation, false, "Choose an existing, readable file.",
     "the selected path is not a readable file"},
    {ErrorKind::InvalidExternalDrop, ErrorCode::validation, false,
     "Drag one folder or one file at a time from the file manager.",
     "the external drop must contain exactly one file or directory"},
    {ErrorKind::ExternalDropExpired, ErrorCode::validation, false,
     "This drag action expired. Drag the folder or file again.", "the external drop token is missing or expired"},
    {ErrorKind::ExternalDropUnavailable, ErrorCode::unsupported, false,
     "Dragging from the file manager is not available in this window.",
     "the native external drop bridge is unavailable"},
    {ErrorKind::PermissionDenied, ErrorCode::permission_denied, false, "Vantarel cannot read this source.",
     "the selected directory cannot be read"},
    {ErrorKind::DuplicateFolder, ErrorCode::conflict, false, "This folder is already in Vantarel.",
     "this directory is already registered"},
    {ErrorKind::DuplicateFile, ErrorCode::conflict, false, "This file is already in Vantarel.",
     "this file is already registered"},
    {ErrorKind::NotFound, ErrorCode::not_found, false, "This object no longer exists.",
     "the requested box does not exist"},
    {ErrorKind::PlanElementNotFound, ErrorCode::not_found, false, "This floor-plan element no longer exists.",
     "the requested floor-plan element does not exist"},
    {ErrorKind::EntryMissing, ErrorCode::not_found, true, "This item no longer exists. Refresh the folder view.",
     "the requested folder entry does not exist"},
    {ErrorKind::InvalidEntry, ErrorCode::validation, false,
     "This folder location is no longer valid. Open the box again.", "the requested folder entry is invalid"},
    {ErrorKind::EntryOutsideSource, ErrorCode::permission_denied, false,
     "This item is outside the registered folder and will not be opened.",
     "the requested folder entry is outside the registered source"},
    {ErrorKind::ReadOnlySource, ErrorCode::permission_denied, false,
     "This box is read-only. Management actions are only available in the active Vantarel workspace.",
     "the requested source is read-only"},
    {ErrorKind::InvalidManagedName, ErrorCode::validation, false,
     "Use a valid Windows name without paths, reserved names, or trailing periods.",
     "the managed entry name is invalid"},
    {ErrorKind::ManagedNameTooLong, ErrorCode::validation, false, "This name is too long. Use a shorter name.",
     "the managed entry name is longer than 240 bytes"},
    {ErrorKind::UnsupportedManagedArchive, ErrorCode::unsupported, false,
     "Only a .zip file can be extracted to a managed box.", "the selected managed archive type is not supported"},
    {ErrorKind::InvalidManagedArchive, ErrorCode::validation, false,
     "This ZIP is damaged or contains an unsafe path, link, duplicate, or unsupported entry.",
     "the selected managed archive is invalid or unsafe"},
    {ErrorKind::ManagedArchiveCreateFailed, ErrorCode::io, true,
     "Vantarel could not safely create the ZIP. The incomplete archive was removed.",
     "the managed ZIP could not be created safely"},
    {ErrorKind::ManagedArchiveSourceRequired, ErrorCode::validation, false,
     "Create a ZIP only from an available managed folder box inside the active Vantarel workspace.",
     "a managed directory is required to create a ZIP"},
    {ErrorKind::ManagedFileTooLarge, ErrorCode::validation, false, "A new simple file may be at most 256 KiB.",
     "the managed file is too large"},
    {ErrorKind::ManagedDestinationExists, ErrorCode::conflict, false,
     "An item with this name already exists at the destination.", "the managed destination already exists"},
    {ErrorKind::ManagedLinkBlocked, ErrorCode::permission_denied, false,
     "The write action was stopped because the final path is not safely inside the active Vantarel workspace.",
     "a symlink or junction blocks this managed operation"},
    {ErrorKind::ManagedRootMismatch, ErrorCode::permission_denied, false,
     "The write action was stopped because the final path is not safely inside the active Vantarel workspace.",
     "the managed root does not match the configured root"},
    {ErrorKind::InvalidManagedMove, ErrorCode::validation, false,
     "A folder cannot be moved into itself or one of its subfolders.", "the managed entry cannot be moved into itself"},
    {ErrorKind::ManagedRootProtected, ErrorCode::permission_denied, false,
     "The active Vantarel workspace root itself cannot be renamed, copied, moved, or deleted.",
     "the managed root itself cannot be changed"},
    {ErrorKind::InvalidManagedSelection, ErrorCode::validation, false,
     "Select only current managed files or folders without overlapping parent and child items.",
     "the managed selection is invalid"},
    {ErrorKind::ManagedOperationTooLarge, ErrorCode::unsupported, false,
     "This folder tree exceeds Vantarel's safe limit of 100,000 entries or 64 GiB for one operation.",
     "the managed operation exceeds the safe tree limits"},
    {ErrorKind::ManagedRollbackUnsafe, ErrorCode::conflict, false,
     "The new managed item changed in the meantime and was therefore not removed.",
     "a newly created managed file changed before rollback"},
    {ErrorKind::RevisionConflict, ErrorCode::conflict, true, "This item changed in the meantime. Try again.",
     "the requested object was changed by another operation"},
    {ErrorKind::InvalidPosition, ErrorCode::validation, false, "This position is outside the room grid.",
     "the requested grid position is outside the room"},
    {ErrorKind::PositionOccupied, ErrorCode::conflict, true, "An object already occupies this position.",
     "the requested grid position is occupied"},
    {ErrorKind::PlanElementOccupied, ErrorCode::conflict, false,
     "A floor-plan element already occupies this grid position.",
     "a floor-plan element already occupies this grid edge or point"},
    {ErrorKind::PlanIntersectsBox, ErrorCode::conflict, false,
     "This wall or door intersects an object. Move the object first.",
     "the wall or door would intersect an existing box"},
    {ErrorKind::InvalidSupport, ErrorCode::validation, false, "This object would float or overhang.",
     "the requested box placement is not fully supported"},
    {ErrorKind::BoxSupportsOthers, ErrorCode::conflict, false, "Move the objects stacked on top of this one first.",
     "the requested box supports another box"},
    {ErrorKind::InvalidCabinetPlacement, ErrorCode::conflict, false,
     "The storage box or cabinet needs a clear floor area and cannot cross a wall.",
     "the cabinet placement is invalid or obstructed"},
    {ErrorKind::CabinetOccupied, ErrorCode::conflict, false, "Empty this storage box or cabinet before removing it.",
     "the cabinet still contains boxes"},
    {ErrorKind::InvalidCleanupSelection, ErrorCode::validation, false,
     "Select only loose floor objects without anything stacked on top.", "the cleanup selection is invalid"},
    {ErrorKind::InvalidPlanClearSelection, ErrorCode::conflict, true,
     "The floor plan changed before it could be cleared. Refresh the map and try again.",
     "the floor-plan clear selection is invalid"},
    {ErrorKind::InvalidRelationSelection, ErrorCode::validation, false,
     "Too many visible objects were requested for folder relations.", "the source relation selection is invalid"},
    {ErrorKind::CleanupCapacityExceeded, ErrorCode::validation, false,
     "The selected objects do not fit in this new box or cabinet.",
     "the selected objects do not fit in this storage container"},
    {ErrorKind::CleanupSpaceUnavailable, ErrorCode::conflict, false,
     "There is no safe clear floor area for the new box or cabinet.",
     "there is no safe position for the new storage container"},
    {ErrorKind::LightLimitReached, ErrorCode::conflict, false,
     "This world already has the maximum of 14 ceiling lights.", "this world already has the maximum number of lights"},
    {ErrorKind::StackTooHigh, ErrorCode::validation, false, "This stack does not fit under the ceiling.",
     "the requested stack is too high"},
    {ErrorKind::RoomFull, ErrorCode::conflict, false, "There are no free grid positions left in this room.",
     "the room has no free grid positions"},
    {ErrorKind::UnpackSpaceUnavailable, ErrorCode::conflict, false,
     "The entire direct layer does not fit in free positions in the 3D world. The original box remains intact.",
     "the complete direct layer cannot be placed safely"},
    {ErrorKind::NothingToUnpack, ErrorCode::validation, false,
     "This box has no direct folders or regular files that can be unpacked safely.",
     "the box has no direct entries that can be unpacked safely"},
    {ErrorKind::InvalidName, ErrorCode::validation, false, "A name must contain between 1 and 80 visible characters.",
     "the box name is invalid"},
    {ErrorKind::InvalidWorldName, ErrorCode::validation, false,
     "Give the world a name containing between 1 and 80 visible characters.", "the world name is invalid"},
    {ErrorKind::InvalidWorldSize, ErrorCode::validation, false,
     "Choose a world width and depth between 10 and 200 metres.", "the world dimensions are invalid"},
    {ErrorKind::WorldLoadTooLarge, ErrorCode::unsupported, false,
     "This world is too large to load safely. Choose another world or restore a smaller backup.",
     "the world exceeds the safe local load limit"},
    {ErrorKind::FolderWorldTooLarge, ErrorCode::unsupported, false,
     "This folder has too many directly visible items to build safely as one Vantarel world.",
     "the selected folder has too many direct items for one safe world"},
    {ErrorKind::FolderWorldChanged, ErrorCode::conflict, true,
     "This folder changed while Vantarel was building the world. Choose it again and retry.",
     "the selected folder changed while its world was being built"},
    {ErrorKind::InvalidWorldPassword, ErrorCode::permission_denied, false, "The world password is incorrect.",
     "the world password is invalid"},
    {ErrorKind::InvalidWorldPasswordSettings, ErrorCode::validation, false,
     "Use a world password containing between 8 and 128 characters.", "the new world password settings are invalid"},
    {ErrorKind::WorldPasswordHasControlCharacter, ErrorCode::validation, false,
     "A world password cannot contain line breaks, tabs or other control characters.",
     "the new world password contains a control character"},
    {ErrorKind::WorldPasswordRequired, ErrorCode::permission_denied, false, "Enter the password to open this world.",
     "this world requires a password"},
    {ErrorKind::LastWorldCannotBeDeleted, ErrorCode::conflict, false, "Create another world before deleting this one.",
     "the final world cannot be deleted"},
    {ErrorKind::InvalidPortalTarget, ErrorCode::validation, false,
     "Choose another existing world as the portal destination.", "the portal destination is invalid"},
    {ErrorKind::InvalidInternetWorldUrl, ErrorCode::validation, false,
     "Use a public HTTPS internet-world URL without credentials, a fragment, localhost, or an IP-literal host.",
     "the internet-world URL is invalid"},
    {ErrorKind::InternetWorldHostBlocked, ErrorCode::permission_denied, false,
     "Vantarel blocked this internet-world host because it is not publicly routable.",
     "the internet-world host is not public"},
    {ErrorKind::InternetWorldNetwork, ErrorCode::io, true, "Vantarel could not securely download this internet world.",
     "the internet world could not be downloaded"},
    {ErrorKind::InternetWorldLoadCancelled, ErrorCode::validation, false,
     "The internet-world transition was cancelled.", "the internet-world load was cancelled"},
    {ErrorKind::InternetWorldCleanup, ErrorCode::io, true,
     "Vantarel could not remove all temporary internet-world data. Close active media and try leaving again.",
     "the internet-world session could not be removed"},
    {ErrorKind::InternetWorldSessionExpired, ErrorCode::not_found, false,
     "This temporary internet-world session is no longer active.", "the internet-world session is missing or expired"},
    {ErrorKind::InvalidInternetWorldContent, ErrorCode::validation, false,
     "This internet-world content item is invalid or no longer belongs to the active object.",
     "the internet-world content item is invalid"},
    {ErrorKind::InternetWorldDownloadFailed, ErrorCode::io, true,
     "Vantarel could not save this download at the selected destination.",
     "the internet-world download could not be saved"},
    {ErrorKind::LocalAccessBlockedByInternetWorld, ErrorCode::permission_denied, false,
     "Local Vantarel data and native actions are unavailable while an internet world is active.",
     "local access is blocked while an internet world is active"},
    {ErrorKind::LocalAccessTemporarilyUnavailable, ErrorCode::busy, true,
     "Vantarel is briefly finishing trusted local workspace maintenance.",
     "local access is temporarily busy with trusted maintenance"},
    {ErrorKind::InvalidColor, ErrorCode::validation, false, "Use a color in the format #RRGGBB.",
     "the box color is invalid"},
    {ErrorKind::DoorNeedsAdjacentWall, ErrorCode::validation, false, "A door requires two adjacent wall sections.",
     "the selected wall cannot become a two-cell door"},
    {ErrorKind::InvalidWindow, ErrorCode::validation, false,
     "Only an individual wall section can be converted into a window.",
     "the requested floor-plan element cannot become a window"},
    {ErrorKind::OuterWallUnchangeable, ErrorCode::validation, false,
     "The outer walls cannot take a door or a window, nor be removed.",
     "the outer wall cannot become a door or window or be erased"},
    {ErrorKind::InvalidPlanMove, ErrorCode::validation, false, "Only doors and windows can be moved on the floor plan.",
     "the requested floor-plan element cannot be moved"},
    {ErrorKind::InvalidDoor, ErrorCode::validation, false, "This item is not a door.",
     "the requested floor-plan element is not a door"},
    {ErrorKind::InvalidDoorSettings, ErrorCode::validation, false,
     "Check the room name, question, code, and unlock time.", "the door label or lock settings are invalid"},
    {ErrorKind::InvalidPreferences, ErrorCode::validation, false,
     "Check the brightness, location name, and coordinates.", "the lighting or location preferences are invalid"},
    {ErrorKind::InvalidPoster, ErrorCode::validation, false,
     "Check the poster title and shortcut target. Websites must use http:// or https://.",
     "the wall poster settings are invalid"},
    {ErrorKind::PosterNotFound, ErrorCode::not_found, false, "This wall poster no longer exists.",
     "the requested wall poster does not exist"},
    {ErrorKind::WallHasSourcePoster, ErrorCode::conflict, false,
     "Drag the folder or file shortcut back into the world before changing this wall.",
     "the wall contains a source shortcut that must be restored first"},
    {ErrorKind::WallFaceOccupied, ErrorCode::conflict, false,
     "This side of the wall already has a poster. Choose a free wall section or the other side.",
     "the wall face already carries a poster"},
    {ErrorKind::InvalidPosterPlace, ErrorCode::validation, false,
     "A poster needs 1 to 8 plain wall sections in a row, on a side that faces the room.",
     "the poster's wall sections are not a usable run"},
    {ErrorKind::PosterLimitReached, ErrorCode::conflict, false,
     "This world already has the maximum of 128 wall posters.",
     "this world already has the maximum number of wall posters"},
    {ErrorKind::PosterArtworkNeedsAltText, ErrorCode::validation, false,
     "Attached artwork always needs a meaningful description.", "the poster artwork has no alternative text"},
    {ErrorKind::InvalidPosterArtwork, ErrorCode::validation, false,
     "Choose PNG, JPEG or WebP artwork of at most 8 MiB, 8192 pixels a side and 24 megapixels.",
     "the poster artwork is not an accepted image"},
    {ErrorKind::PosterArtworkBudgetReached, ErrorCode::conflict, false,
     "The artwork of this world would exceed 64 MiB. Remove artwork from another poster first.",
     "the world's poster artwork would exceed its budget"},
    {ErrorKind::InvalidPosterSize, ErrorCode::validation, false,
     "A poster is 0.8 to 5 metres high and hangs between 0.2 and 5.2 metres above the floor.",
     "the poster height or vertical centre is out of range"},
    {ErrorKind::PosterHasNoArtwork, ErrorCode::not_found, false, "This poster has no artwork to remove.",
     "the wall poster has no artwork"},
    {ErrorKind::LaunchFailed, ErrorCode::io, false, "The operating system could not launch this shortcut.",
     "the operating system could not launch the wall poster target"},
    {ErrorKind::TerminalUnavailable, ErrorCode::unsupported, false,
     "PowerShell 7 and Windows PowerShell are not available on this computer.",
     "PowerShell is unavailable on this Windows installation"},
    {ErrorKind::TerminalStartFailed, ErrorCode::io, true, "Vantarel could not start the PowerShell terminal.",
     "the PowerShell pseudo-terminal could not be started"},
    {ErrorKind::TerminalSessionExpired, ErrorCode::not_found, false,
     "This temporary terminal session has ended. Restart it to continue.",
     "the terminal session is missing or has ended"},
    {ErrorKind::InvalidTerminalRequest, ErrorCode::validation, false,
     "The terminal input or requested terminal size is invalid.", "the terminal input or dimensions are invalid"},
    {ErrorKind::TerminalIo, ErrorCode::io, true, "The PowerShell terminal stopped responding.",
     "the terminal pseudo-terminal could not be read, written, or resized"},
    {ErrorKind::TerminalCapacityReached, ErrorCode::conflict, false,
     "Four terminals are already running. Stop one before starting another.",
     "four terminal processes are already running"},
    {ErrorKind::WorkspaceItemLimitReached, ErrorCode::conflict, false,
     "The open-item limit has been reached. Close an item in Open items before opening another.",
     "the workspace session has reached its logical item limit"},
    {ErrorKind::InvalidWorkspaceItem, ErrorCode::validation, false,
     "This workspace item contains invalid or unsupported session state.", "the workspace item state is invalid"},
    {ErrorKind::WorkspaceRecoveryDraftTooLarge, ErrorCode::unsupported, false,
     "This recovery draft exceeds the 1 MiB safety limit.", "the workspace recovery draft exceeds a safe limit"},
    {ErrorKind::WorkspaceRecoveryCapacityReached, ErrorCode::conflict, false,
     "Workspace recovery storage has reached its 16 MiB safety limit.",
     "workspace recovery storage has reached its safe capacity"},
    {ErrorKind::CommandUnavailable, ErrorCode::unsupported, false,
     "This action is not available in this version of Vantarel.", "the command is not carried out by this build"},
    {ErrorKind::ManagedLinkInside, ErrorCode::permission_denied, false,
     "This item holds a symbolic link, and Vantarel does not follow links: {detail}",
     "a symbolic link inside the item blocks this managed operation: {detail}"},
    {ErrorKind::NativeAppPortalUnavailable, ErrorCode::unsupported, false,
     "The Native App Portal is available only in the desktop window on an X11 display.",
     "the native app portal needs the desktop window on an X11 display"},
    {ErrorKind::NativeAppPortalStartFailed, ErrorCode::io, true, "Vantarel could not start this program.",
     "the program could not be started for the native app portal"},
    {ErrorKind::NativeAppPortalSessionExpired, ErrorCode::not_found, false,
     "This temporary Native App Portal session has ended.", "the native app portal session is missing or has ended"},
    {ErrorKind::NativeAppPortalControlFailed, ErrorCode::permission_denied, false,
     "The window system did not allow Vantarel to control this program window safely. The program remains a normal separate window.",
     "the native app portal window could not be controlled safely"},
    {ErrorKind::InvalidNativeAppPortalBounds, ErrorCode::validation, false,
     "The Native App Portal does not have a usable docking area.", "the native app portal docking bounds are invalid"},
    {ErrorKind::InvalidDocumentLink, ErrorCode::validation, false,
     "Only complete http:// and https:// document links can be opened.", "the document link is invalid or unsupported"},
    {ErrorKind::MasterPasswordNotConfigured, ErrorCode::validation, false,
     "Configure a master password in Settings first.", "a master password has not been configured"},
    {ErrorKind::InvalidMasterPassword, ErrorCode::permission_denied, false, "The master password is incorrect.",
     "the supplied master password is incorrect"},
    {ErrorKind::InvalidMasterPasswordSettings, ErrorCode::validation, false,
     "Use a master password containing between 8 and 128 characters.", "the new master password is invalid"},
    {ErrorKind::MasterPasswordHasControlCharacter, ErrorCode::validation, false,
     "A master password cannot contain line breaks, tabs or other control characters.",
     "the new master password contains a control character"},
    {ErrorKind::DoorLockNotFound, ErrorCode::not_found, false, "This door does not have a lock.",
     "the requested door has no lock"},
    {ErrorKind::Crypto, ErrorCode::unsupported, false, "The local security data could not be processed securely.",
     "cryptographic operation failed"},
    {ErrorKind::CorruptPath, ErrorCode::unsupported, false, "The local Vantarel data cannot be read safely.",
     "stored path metadata is invalid"},
    {ErrorKind::SourceUnavailable, ErrorCode::io, true, "The registered source is currently unavailable.",
     "the registered folder is currently unavailable"},
    {ErrorKind::SourceMissing, ErrorCode::source_missing, false,
     "The registered source no longer exists at this location.", "the registered folder no longer exists"},
    {ErrorKind::SourceChanged, ErrorCode::source_missing, false, "The source at this location is no longer the same.",
     "the folder at the registered path is no longer the same folder"},
    {ErrorKind::InvalidSourceRelink, ErrorCode::conflict, false,
     "This replacement has different Vantarel authority and was not linked.",
     "the replacement source conflicts with existing Vantarel authority"},
    {ErrorKind::OpenFailed, ErrorCode::io, true, "The file manager could not open the folder.",
     "the operating system could not open the folder"},
    {ErrorKind::OpenFileFailed, ErrorCode::io, true, "The system could not open the file with its default program.",
     "the operating system could not open the file"},
    {ErrorKind::NoProgramForFile, ErrorCode::unsupported, false, "No program on this system opens this type of file.",
     "the desktop's opener found no program for the file"},
    {ErrorKind::ClipboardUnavailable, ErrorCode::io, true, "Vantarel could not copy the full path to the clipboard.",
     "the full path could not be copied to the clipboard"},
    {ErrorKind::UnsupportedTextDocument, ErrorCode::unsupported_text_document, false,
     "This file type opens with its default program.", "this file type cannot be read as a text document"},
    {ErrorKind::TextDocumentTooLarge, ErrorCode::text_document_too_large, false,
     "This text document is larger than 1 MiB and cannot be read safely in the 3D world.",
     "the text document is too large to read in the 3D world"},
    {ErrorKind::UnsupportedTextEncoding, ErrorCode::unsupported_text_document, false,
     "This file cannot be decoded as text and opens with its default program.",
     "the text document encoding is not supported"},
    {ErrorKind::TextDocumentEditSessionExpired, ErrorCode::not_found, false,
     "This text-editing session expired. Close and reopen the document before saving.",
     "the text document edit session is missing or expired"},
    {ErrorKind::TextDocumentSaveConflict, ErrorCode::conflict, false,
     "This file changed outside Vantarel after you opened it. Your draft was not saved; close and reopen the document to load the current file.",
     "the text document changed after the edit session opened"},
    {ErrorKind::InvalidTextDocumentContent, ErrorCode::validation, false,
     "The document contains a null character and cannot be saved as text.",
     "the replacement text document content is invalid"},
    {ErrorKind::UnsupportedWallMedia, ErrorCode::unsupported, false,
     "This file cannot be displayed safely inside Vantarel. Open it with its default program instead.",
     "this source type cannot be displayed as wall media"},
    {ErrorKind::UnsafeLocalMedia, ErrorCode::permission_denied, false,
     "Vantarel stopped this local media because the source changed or is no longer a safe regular file.",
     "the local wall-media source is no longer safe to read"},
    {ErrorKind::LocalMediaExpired, ErrorCode::not_found, true,
     "This temporary local-media session expired. Open the document or poster again.",
     "the local wall-media session is missing or expired"},
    {ErrorKind::InvalidWorldPackage, ErrorCode::validation, false,
     "Choose a valid .vantarel ZIP or standalone world.json. Vantarel could not identify a more specific manifest error.",
     "the world package is invalid or unsupported"},
    {ErrorKind::InvalidWorldPackageDetail, ErrorCode::validation, false, "This world package is invalid: {detail}",
     "the world package is invalid: {detail}"},
    {ErrorKind::WorldPackageTooLarge, ErrorCode::unsupported, false,
     "This world package exceeds Vantarel's safe content limits.", "the world package exceeds the safe size limits"},
    {ErrorKind::WorldPackageTooLargeDetail, ErrorCode::unsupported, false,
     "This world package exceeds a safe limit: {detail}", "the world package exceeds a safe limit: {detail}"},
    {ErrorKind::UnsafeWorldPackage, ErrorCode::permission_denied, false,
     "Vantarel rejected an unsafe path, link, or conflicting item in this world package.",
     "the world package contains an unsafe entry or source link"},
    {ErrorKind::UnsafeWorldPackageDetail, ErrorCode::permission_denied, false,
     "Vantarel rejected unsafe package data: {detail}", "the world package contains unsafe data: {detail}"},
    {ErrorKind::WorldPackageDestinationInsideSource, ErrorCode::conflict, false,
     "Choose an export destination outside every source included in this package.",
     "the export destination is inside a source included in the package"},
    {ErrorKind::WorldPackageSourceChanged, ErrorCode::conflict, true,
     "A source changed during export. No destination was replaced; try again when file activity has stopped.",
     "a package source changed while it was being exported"},
    {ErrorKind::WorldPackagePathConflict, ErrorCode::conflict, false,
     "A package path conflicts with an existing item. No existing world was changed.",
     "the package target conflicts with an existing temporary or destination item"},
    {ErrorKind::CloudPlaceholderUnavailable, ErrorCode::io, true,
     "This cloud item is not available locally. Choose Always keep on this device, wait for download, and try again.",
     "the cloud item is not locally available"},
    {ErrorKind::DatabaseInvariant, ErrorCode::database, false,
     "The package passed file validation but could not be represented by the local database projection.",
     "a validated value violates the local database projection: {detail}"},
    {ErrorKind::ManagedRootRequired, ErrorCode::unsupported, false,
     "Folders and files can only be imported into the active Vantarel workspace.",
     "world package content requires the managed Vantarel root"},
    {ErrorKind::InvalidWorkspaceMetadata, ErrorCode::validation, false,
     "Workspace metadata is invalid. The last valid local world was kept.",
     "the Vantarel workspace metadata is invalid"},
    {ErrorKind::WorkspaceIdentityMismatch, ErrorCode::validation, false,
     "The selected folder belongs to a different Vantarel workspace.",
     "the Vantarel workspace identity does not match this database"},
    {ErrorKind::WorkspaceUnavailable, ErrorCode::io, true,
     "This workspace must be locally available and writable before Vantarel can use it.",
     "the selected workspace folder is not locally readable and writable"},
    {ErrorKind::WorkspaceInitializationConfirmationRequired, ErrorCode::validation, false,
     "Confirm before initializing this non-empty folder as a Vantarel workspace.",
     "this non-empty folder requires explicit workspace initialization confirmation"},
    {ErrorKind::WorkspaceSelectionExpired, ErrorCode::not_found, true, "Choose the workspace folder again.",
     "the workspace folder selection is missing or expired"},
    {ErrorKind::PortableWorkspaceLimitExceeded, ErrorCode::unsupported, false,
     "Workspace metadata exceeds Vantarel's safe processing limits.",
     "a portable workspace record exceeds a safe processing limit"},
    {ErrorKind::PortableWorkspaceSequenceConflict, ErrorCode::conflict, false,
     "Workspace metadata contains a conflicting device sequence. The local world was kept.",
     "the same workspace device sequence contains different data"},
    {ErrorKind::PortableWorkspaceDependencyPending, ErrorCode::conflict, true,
     "This workspace change is waiting for an earlier synchronized change.",
     "a portable workspace record is waiting for a causal dependency"},
    {ErrorKind::UndoUnavailable, ErrorCode::validation, false, "There is no completed Vantarel action to undo.",
     "there is no completed Vantarel action to undo"},
    {ErrorKind::UndoSnapshotTooLarge, ErrorCode::unsupported, false,
     "The local Vantarel data is too large for the one-step undo snapshot.",
     "the local Vantarel data is too large for the one-step undo snapshot"},
    {ErrorKind::UndoRestoreFailed, ErrorCode::database, true,
     "Vantarel could not restore the previous state safely. No undo history was consumed.",
     "the previous Vantarel state could not be restored safely"},
    {ErrorKind::UnsupportedSchema, ErrorCode::unsupported, false, "The local Vantarel data cannot be read safely.",
     "the database schema is newer than this application supports"},
    {ErrorKind::CorruptData, ErrorCode::unsupported, false, "The local Vantarel data cannot be read safely.",
     "stored application data is invalid"},
    {ErrorKind::WorldBackupsUnavailable, ErrorCode::database, false,
     "Automatic world backups are unavailable for this session.", "automatic world backups are unavailable"},
    {ErrorKind::DialogUnavailable, ErrorCode::unsupported, true,
     "Vantarel could not show this dialog: no Vantarel page is open to show it. Reload the page and try again.",
     "the dialog could not be shown: no page of the host is connected"},
    {ErrorKind::DialogNotOpen, ErrorCode::not_found, false, "This dialog is no longer open.",
     "the answered dialog is not open"},
};

// Builds the expected text for a row. The text is taken by value, so the table's const char* turns
// into a string that can be edited and returned. With the detail abc, "This world package is
// invalid: {detail}" becomes "This world package is invalid: abc". A text without a slot comes
// back unchanged, which lets the caller pass every row through here without asking which ones have
// one.
std::string fill(std::string text, const std::string& detail) {
    const auto at = text.find("{detail}");
    // The 8 is the length of "{detail}" with both braces, so it has to change together with the
    // marker. One slot is replaced and the result is not searched again, so a detail that itself
    // contained the marker would stay as it is.
    if (at != std::string::npos) text.replace(at, 8, detail);
    return text;
}

// Builds the error for a table row through the route its kind needs. Kinds that carry data have
// their own factory functions, and the rest are constructed from the kind alone. The detail is
// ignored for the latter and for Migration and Io, which is consistent with the table: their
// expected texts have no slot.
CoreError make(ErrorKind kind, const std::string& detail) {
    switch (kind) {
    case ErrorKind::InvalidWorldPackageDetail: return CoreError::invalid_world_package(detail);
    case ErrorKind::WorldPackageTooLargeDetail: return CoreError::world_package_too_large(detail);
    case ErrorKind::UnsafeWorldPackageDetail: return CoreError::unsafe_world_package(detail);
    // The same detail goes in here as for the package kinds, but the row expects it in the log
    // text and not in the user's message. Passing it through the common path is what proves that
    // it stays out of the record.
    case ErrorKind::DatabaseInvariant: return CoreError::database_invariant(detail);
    case ErrorKind::ManagedLinkInside: return CoreError::managed_link_inside(detail);
    // The text "migration 7 failed" is part of neither expected string in the Migration row. If
    // the cause leaked into the message or the log text, the comparison for this row would fail.
    case ErrorKind::Migration: return CoreError::migration(SqlFailure::layer("migration 7 failed"));
    // The error number matters here. ENOENT gives the general message with retryable true, as the
    // Io row expects; ENOSPC or EDQUOT would give the full-disk message with retryable false and
    // break the row.
    case ErrorKind::Io: return CoreError::io(IoError::from_errno(ENOENT));
    // A new kind that carries data but has no case above ends up here and is built without its
    // data. If its expected text has a slot, the comparison in the first test is where that shows.
    default: return CoreError(kind);
    }
}

// Walks the table and compares both outputs of a conversion: the text for the log and the whole
// record for the user. Comparing records as a whole means that a wrong code or retry flag fails as
// surely as a wrong word.
TEST(CoreErrorKinds, EveryFixedKindMapsToItsRecordAndLogText) {
    // Guards the coverage of the loop below. A kind added to the enum without a row makes the sums
    // differ, and the assertion ends the test at once so that the gap is not hidden behind passing
    // rows. The three added kinds have no fixed text, because their output depends on the failure
    // they wrap.
    ASSERT_EQ(std::size(kFixedKinds) + 3, kErrorKindCount);  // + Database, StorageIo, StorageDatabase
    // Contains a colon, blanks and double quotes on purpose. The log text and the message must
    // show the quotes as they are, whereas debug_form() writes them escaped, so a mix-up of the
    // two forms would be caught.
    const std::string detail = "chunk 3: \"x\"";
    for (const FixedKind& row : kFixedKinds) {
        // All rows fail at the same source lines, so the trace adds the number of the kind to the
        // report. The expectations inside the loop do not stop it, and one run therefore lists all
        // the rows that differ.
        SCOPED_TRACE(static_cast<int>(row.kind));
        // Not const, because the conversion at the end of the loop body moves from it. A fresh
        // error is built per row, so no state passes from one kind to the next.
        CoreError error = make(row.kind, detail);
        // Read before the conversion, since the error is given up there and must not be relied on
        // afterwards. The detail goes through fill() here as well, because some log texts have a
        // slot of their own.
        EXPECT_EQ(error.log_text(), fill(row.log_text, detail));
        // A fixed message never depends on data: the detail goes only where the message has a slot.
        const CommandError expected{row.code, fill(row.message, detail), row.retryable};
        // The conversion is called on an rvalue, as it is throughout these tests: either on a
        // temporary or through std::move. Treat the error as spent after it; anything else a test
        // wants from the error has to be read first.
        EXPECT_EQ(std::move(error).to_command_error(), expected);
    }
}

// Checks that the names line up with the enum and that no two kinds share one. The errors are
// built from the kind alone, even for kinds that normally wrap a failure, so a name must not
// depend on that failure being there.
TEST(CoreErrorKinds, NamesFollowDeclarationOrder) {
    // Three samples from the start, the early part and the far end of the enum: Database is at
    // index 0, InvalidEntry at 14, and WorldBackupsUnavailable close to the end. A name inserted
    // or dropped in between would shift those that follow, and the later samples would then read a
    // neighbour's name.
    EXPECT_EQ(CoreError(ErrorKind::Database).name(), "Database");
    EXPECT_EQ(CoreError(ErrorKind::InvalidEntry).name(), "InvalidEntry");
    EXPECT_EQ(CoreError(ErrorKind::WorldBackupsUnavailable).name(), "WorldBackupsUnavailable");
    // A set, so that a repeated name is stored once and lowers the final size. The names are
    // copied into strings, which keeps the set independent of how long the text returned by name()
    // lives.
    std::set<std::string> names;
    // The cast relies on the kinds being numbered from 0 to kErrorKindCount - 1 without gaps. The
    // class table test further down checks that numbering by comparing each index with the kind
    // listed there.
    for (std::size_t i = 0; i < kErrorKindCount; ++i)
        names.insert(std::string(CoreError(static_cast<ErrorKind>(i)).name()));
    // Equality holds only if all the names are distinct. With two equal names the set would hold
    // kErrorKindCount - 1 entries. The test says that a name is shared but not which one; the
    // class table test points at the exact kind.
    EXPECT_EQ(names.size(), kErrorKindCount);
}

// Turns the table round, from code to kinds, and pins down the rarer codes. This covers fixed
// kinds alone: a Database error can also come out as busy, when the connection pool times out, and
// that case is tested separately.
TEST(CoreErrorKinds, CodesOutsideTheCommonOnesComeOnlyFromTheirKinds) {
    // The sets make the comparison independent of row order, so rows can be moved within
    // kFixedKinds without touching this test.
    std::map<ErrorCode, std::set<ErrorKind>> by_code;
    for (const FixedKind& row : kFixedKinds) by_code[row.code].insert(row.kind);
    // If no row had this code, operator[] would create an empty set and the comparison would fail
    // in the ordinary way. That is why the map is not const and no lookup is checked first. The
    // same holds for the two codes below.
    EXPECT_EQ(by_code[ErrorCode::busy], std::set<ErrorKind>{ErrorKind::LocalAccessTemporarilyUnavailable});
    // Both kinds mean that the registered source cannot be used as it was: one is gone, the other
    // has been replaced by something else. They share the code and are told apart by their
    // messages. The extra parentheses keep the comma in the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(by_code[ErrorCode::source_missing],
              (std::set<ErrorKind>{ErrorKind::SourceMissing, ErrorKind::SourceChanged}));
    EXPECT_EQ(by_code[ErrorCode::text_document_too_large], std::set<ErrorKind>{ErrorKind::TextDocumentTooLarge});
}

// The shape of a version 7 UUID in lower-case hex: the third group starts with the version digit 7
// and the fourth with 8, 9, a or b for the variant. The groups have 8, 4, 4, 4 and 12 digits, and
// with four hyphens that makes the 36 characters which the tests cut out of a message.
constexpr std::string_view kReference = "[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}";

// One SQLite failure with what the user's record must say about it. The label serves the failure
// trace alone and takes no part in the comparison.
struct DatabaseCase {
    const char* label;
    SqlFailure failure;
    // Text and not a number, because the message repeats the code in the form it was given: "+5"
    // stays "+5" and "5a" stays "5a". A failure without a code is expected to read "unknown".
    std::string code_text;
    // Expected to be true when the code is a valid number whose low byte is 5 (busy) or 6
    // (locked). SQLite keeps the primary result code in the low byte of an extended one, so the
    // variants of both count as well.
    bool retryable;
};

// Shows how the code text turns into the retry flag, while the error code and the sentence stay
// the same for all the rows. The references differ from run to run, so the message is checked in
// pieces: a fixed prefix, then a pattern, then the full stop.
TEST(CoreErrorDatabase, EngineCodesDecideRetryAndMessage) {
    // Worked values: 517 is 2 * 256 + 5 and 262 is 256 + 6, so both are retried, while 2067 is 8 *
    // 256 + 19 and is not. 4294967301 is 2^32 + 5: its low byte is 5 too, but it does not fit in
    // 32 bits and must not count as busy. "5a" begins with a 5 but is not a number as a whole. A
    // leading plus sign is accepted.
    const DatabaseCase cases[] = {
        {"busy", SqlFailure::engine("5", "database is locked"), "5", true},
        {"locked", SqlFailure::engine("6", "table is locked"), "6", true},
        {"busy_snapshot", SqlFailure::engine("517", "x"), "517", true},
        {"locked_sharedcache", SqlFailure::engine("262", "x"), "262", true},
        {"constraint", SqlFailure::engine("19", "constraint failed"), "19", false},
        {"unique", SqlFailure::engine("2067", "UNIQUE constraint failed"), "2067", false},
        {"no code", SqlFailure::engine(std::nullopt, "x"), "unknown", false},
        {"layer", SqlFailure::layer("row decoding failed"), "unknown", false},
        {"plus sign", SqlFailure::engine("+5", "x"), "+5", true},
        {"negative", SqlFailure::engine("-251", "x"), "-251", true},  // low byte of -251 is 5
        {"overflow", SqlFailure::engine("4294967301", "x"), "4294967301", false},
        {"text", SqlFailure::engine("5a", "x"), "5a", false},
    };
    for (const auto& c : cases) {
        // The label names the row in the report, as all rows share the same assertion lines. It
        // covers the fatal assertions as well, which end the whole test and leave the later rows
        // untried.
        SCOPED_TRACE(c.label);
        CommandError record = CoreError::database(c.failure).to_command_error();
        // The same for retryable and final failures: the code says where the failure arose, and
        // the flag alone says whether trying again makes sense.
        EXPECT_EQ(record.code, ErrorCode::database);
        EXPECT_EQ(record.retryable, c.retryable);
        // The step reads database_operation because an error built with CoreError::database() is
        // given no step name. Errors built from a StorageDatabaseError show their own step in that
        // place.
        const std::string prefix =
            "Vantarel could not complete the database operation. Step: database_operation. "
            "SQLite code: " +
            c.code_text + ". Reference: ";
        // Searching backwards from position 0 can match at position 0 alone, so this is a test for
        // "starts with" that does not scan the rest of the message. It has to be a fatal
        // assertion: with a message shorter than the prefix, the substr() below would throw.
        ASSERT_EQ(record.message.rfind(prefix, 0), 0u) << record.message;
        const std::string rest = record.message.substr(prefix.size());
        // 36 characters of reference plus the closing full stop. Checking the length first means
        // that nothing can follow the full stop, and that back() is not called on an empty string.
        ASSERT_EQ(rest.size(), 37u);
        // The pattern is applied to the reference without the full stop, and the stop is checked
        // by itself below. A failure prints the whole remainder, since the reference cannot be
        // predicted from the test.
        EXPECT_TRUE(vantarel::testing::matches_pattern(rest.substr(0, 36), kReference)) << rest;
        EXPECT_EQ(rest.back(), '.');
    }
}

// A message that must be `head` followed by a fresh reference and the closing full stop.
void expect_message_with_reference(const std::string& message, const std::string& head) {
    // A fatal assertion in a helper function returns from the helper and not from the test that
    // called it, so the caller goes on with its next check. The message is printed in each report
    // because the line number is the same for all callers.
    ASSERT_EQ(message.rfind(head, 0), 0u) << message;
    const std::string rest = message.substr(head.size());
    // The head passed in ends with "Reference: ", so what is left must be the 36 characters of the
    // reference and one full stop. A head without that last blank would leave 38 characters and
    // fail here.
    ASSERT_EQ(rest.size(), 37u) << message;
    EXPECT_TRUE(vantarel::testing::matches_pattern(rest.substr(0, 36), kReference)) << message;
    EXPECT_EQ(rest.back(), '.');
}

// SQLite's full disk and its I/O errors are the disk's failure: code io, the storage headline that fits
// the operating-system error behind them, the SQLite code as the detail, and always a reference.
TEST(CoreErrorDatabase, AFullOrFailingDiskIsAStorageFailure) {
    // The sentence for a full disk, which is the same whether SQLite or the operating system
    // reported it: the tests for storage records and for plain Io errors expect this wording too.
    constexpr std::string_view kFull = "There is not enough free disk space to finish this operation.";
    constexpr std::string_view kStorage = "Vantarel could not complete this storage operation.";
    // Expected for EBUSY behind an I/O error. It is the one headline of the three that goes with
    // retryable true, because the condition can pass once the other program lets go of the file.
    constexpr std::string_view kInUse = "The file or folder is in use. Close the other program and try again.";
    // SQLite's code 13 settles the matter by itself: with no errno, with a disk errno or with a
    // stale EBUSY the result is the full-disk headline. For the I/O error family the errno
    // decides. 266, 778 and 1034 are 256, 768 and 1024 plus 10, so they share the primary code 10,
    // and ENOSPC, EIO and EBUSY lead to three different headlines.
    const struct {
        const char* label;
        SqlFailure failure;
        // Chosen from the SQLite code and the errno together, so it cannot be worked out from the
        // code column alone: 778 with ENOSPC expects the full-disk sentence and 266 with EIO the
        // general one.
        std::string_view headline;
        // The full extended code is shown and not its primary part: a failed write reads 778 and
        // not 10. Numeric and textual input look the same in the message, as the two ways of
        // giving 13 show.
        const char* code;
        // False for a full disk, since the same attempt would meet the same lack of space, and
        // false for a general I/O error. Of these rows, the one with EBUSY is the one that may be
        // tried again.
        bool retryable;
    } cases[] = {
        {"full", SqlFailure::engine(13, "database or disk is full", 0), kFull, "13", false},
        {"full, ENOSPC", SqlFailure::engine(13, "database or disk is full", ENOSPC), kFull, "13", false},
        {"full, EDQUOT", SqlFailure::engine(13, "database or disk is full", EDQUOT), kFull, "13", false},
        {"full, a stale errno", SqlFailure::engine(13, "database or disk is full", EBUSY), kFull, "13", false},
        {"full, code as text", SqlFailure::engine("13", "database or disk is full"), kFull, "13", false},
        {"write error, ENOSPC", SqlFailure::engine(778, "disk I/O error", ENOSPC), kFull, "778", false},
        {"read error, EIO", SqlFailure::engine(266, "disk I/O error", EIO), kStorage, "266", false},
        {"I/O error, no errno", SqlFailure::engine(10, "disk I/O error", 0), kStorage, "10", false},
        {"fsync error, EBUSY", SqlFailure::engine(1034, "disk I/O error", EBUSY), kInUse, "1034", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The first of two routes for the same failure: here it is converted directly, with
        // neither a step nor a reference from the caller. The second route, below, wraps it in a
        // storage record that has both.
        const CommandError record = CoreError::database(c.failure).to_command_error();
        // The failure came through SQLite, yet the code is io and not database, so a client treats
        // it like other disk trouble. The SQLite code survives in the message.
        EXPECT_EQ(record.code, ErrorCode::io);
        EXPECT_EQ(record.retryable, c.retryable);
        // The reference is new for each conversion, so it can be checked for its form alone. The
        // head pins down everything before it: headline, default step and code.
        expect_message_with_reference(record.message, std::string(c.headline) + " Step: database_operation. " +
                                                          "SQLite code: " + c.code + ". Reference: ");

        // The same failure at a named step of a storage write keeps the step and the run's reference.
        const CommandError step =
            CoreError(StorageDatabaseError::from_sql_error("3d_object_mutation", "commit_move_or_rotate", c.failure,
                                                           "0190a000-0000-7000-8000-000000000000"))
                .to_command_error();
        // The caller supplied the reference here, so the message is fully known and the record can
        // be compared as a whole. Headline, code and retry flag must agree with the direct route;
        // the step and the reference are what changes. The operation name 3d_object_mutation is
        // not part of the user's message.
        EXPECT_EQ(step, (CommandError{ErrorCode::io,
                                      std::string(c.headline) + " Step: commit_move_or_rotate. SQLite code: " + c.code +
                                          ". Reference: 0190a000-0000-7000-8000-000000000000.",
                                      c.retryable}));
    }
    // Any other engine failure stays the database's own.
    EXPECT_EQ(CoreError::database(SqlFailure::engine(19, "constraint failed", EIO)).to_command_error().code,
              ErrorCode::database);
}

// A storage record whose caller had no run reference to give makes its own: the user always has one to quote.
TEST(CoreErrorStorage, ARecordWithoutAReferenceMakesOne) {
    // Code 1 is neither busy nor locked nor a disk failure, so the record falls through to the
    // plain sentence about a failed database write.
    const CommandError written =
        CoreError(StorageDatabaseError::from_sql_error("import", "begin", SqlFailure::engine(1, "SQL logic error"), ""))
            .to_command_error();
    // The step is the one passed in as "begin", and the code is the number written in decimal. The
    // reference is generated, so it is matched against the pattern instead of a literal.
    expect_message_with_reference(
        written.message, "Vantarel could not finish the database write. Step: begin. SQLite code: 1. Reference: ");
    // The same kind of record with code 13. The headline switches to the full-disk sentence
    // without help from an errno, which is 0 here, and the generated reference follows in the same
    // place as before.
    const CommandError full =
        CoreError(StorageDatabaseError::from_sql_error("import", "commit", SqlFailure::engine(13, "full", 0), ""))
            .to_command_error();
    expect_message_with_reference(
        full.message,
        "There is not enough free disk space to finish this operation. Step: commit. SQLite code: 13. "
        "Reference: ");
    // The counterpart for a failure of the file system itself. It carries an OS error number
    // instead of an SQLite code, and its message has to end in a reference by the same rule as the
    // two database records above.
    const CommandError io = CoreError(StorageIoError::from_os_error("export", "copy_source", "included source", "/a",
                                                                    IoError::from_errno(ENOSPC), ""))
                                .to_command_error();
    // 28 is the number of ENOSPC on Linux, written as a literal so that the test sees the text a
    // user would quote. The label and the path given to the record do not appear in the message.
    expect_message_with_reference(
        io.message,
        "There is not enough free disk space to finish this operation. Step: copy_source. OS error: 28. Reference: ");
}

// A pool timeout is handed to the same factory as an engine failure but leaves by another route:
// its code is busy and not database, and it is worth retrying.
TEST(CoreErrorDatabase, PoolTimeoutIsBusy) {
    const CommandError record = CoreError::database(SqlFailure::pool_timed_out()).to_command_error();
    // Compared as a whole, which is possible because this message has no step, no SQLite code and
    // no reference. A reference added to it would make this comparison fail.
    EXPECT_EQ(record, (CommandError{ErrorCode::busy, "Vantarel's trusted local storage is temporarily busy. Try again.",
                                    true}));
}

// The two failures are identical, so the messages can differ in the reference alone. Both
// conversions may fall within the same millisecond, so a reference made from the time by itself
// would not be enough to pass.
TEST(CoreErrorDatabase, EachConversionHasItsOwnReference) {
    const auto a = CoreError::database(SqlFailure::engine("5", "locked")).to_command_error();
    const auto b = CoreError::database(SqlFailure::engine("5", "locked")).to_command_error();
    EXPECT_NE(a.message, b.message);
}

TEST(CoreErrorDetail, EmptyDetailLeavesTheTrailingBlank) {
    // The detail is put into the slot as it is, with no trimming and no added punctuation. The
    // text before the slot, including its blank, must therefore survive to the last character.
    EXPECT_EQ(CoreError::invalid_world_package("").to_command_error().message, "This world package is invalid: ");
}

// The detail may name internal data, so it goes to the places a maintainer reads and not to the
// user. The test checks all three outputs of one error: log text, debug form and record.
TEST(CoreErrorDetail, DatabaseInvariantDetailIsLoggedButNotShown) {
    CoreError error = CoreError::database_invariant("wall 4 has length 0");
    EXPECT_EQ(error.log_text(), "a validated value violates the local database projection: wall 4 has length 0");
    // The pattern for a kind that carries a text: the name of the kind, then the text in quotes
    // within parentheses. The log text above shows the same detail without quotes.
    EXPECT_EQ(error.debug_form(), "DatabaseInvariant(\"wall 4 has length 0\")");
    // Comes last because the conversion gives up the error; the two checks above need it whole.
    // The expected message is the table's fixed sentence, complete to its full stop, so there is
    // no room for the detail at the end.
    EXPECT_EQ(std::move(error).to_command_error().message,
              "The package passed file validation but could not be represented by the local database projection.");
}

// Covers the three shapes of a debug form: a bare name, a name with a quoted text, and a name
// around a wrapped failure. Only the last shape has a cause to report in these cases.
TEST(CoreErrorForms, DebugFormsAndCauses) {
    EXPECT_EQ(CoreError(ErrorKind::RevisionConflict).debug_form(), "RevisionConflict");
    // An error built from its kind alone has nothing beneath it, so the list is empty. Code that
    // prints causes has to cope with that.
    EXPECT_TRUE(CoreError(ErrorKind::RevisionConflict).causes().empty());
    // The input is a, a quote, b, a backslash, c and a line break. Each of the three special
    // characters is expected as a two-character escape, so the form stays on one line in a log.
    // The expected value is a raw string literal, in which the backslashes stand for themselves.
    EXPECT_EQ(CoreError::unsafe_world_package("a\"b\\c\n").debug_form(), R"(UnsafeWorldPackageDetail("a\"b\\c\n"))");

    CoreError io = CoreError::io(IoError::from_errno(ENOENT));
    // The wrapped error is printed in structured form inside the kind's name. The code is 2
    // because ENOENT is 2 on Linux, and the message is the system's own text for that number, so
    // this line depends on the platform's wording.
    EXPECT_EQ(io.debug_form(), R"(Io(Os { code: 2, kind: NotFound, message: "No such file or directory" }))");
    // Fatal, since the next line reads element 0 and would be out of bounds on an empty list. It
    // also requires that the failure is listed once and not once per layer.
    ASSERT_EQ(io.causes().size(), 1u);
    // The display form of the same failure: the system's sentence with the number in brackets,
    // without the field names seen in the debug form. A cause carries both forms, and the storage
    // test below reads the debug one.
    EXPECT_EQ(io.causes()[0].display, "No such file or directory (os error 2)");

    CoreError db = CoreError::database(SqlFailure::engine("5", "database is locked"));
    // The name appears twice for a reason: the outer Database is the kind, as Io was above, and
    // the inner one belongs to the wrapped failure. The code is shown as a quoted text within
    // Some(), because it is kept as text and may be absent.
    EXPECT_EQ(db.debug_form(), R"(Database(Database(SqliteError { code: Some("5"), message: "database is locked" })))");
    ASSERT_EQ(db.causes().size(), 1u);
    // The cause shows the engine's own words, "database is locked", which the user's message
    // leaves out. A maintainer who has a log entry can therefore see more than the user was told.
    EXPECT_EQ(db.causes()[0].display, "error returned from database: (code: 5) database is locked");
}

// One kind, Io, with two possible records depending on the error number. It complements the row
// for Io in kFixedKinds, which covers the general message alone.
TEST(CoreErrorIo, AFullDiskIsNamedAndNotRetried) {
    // Neither of the two records has a step, a number or a reference. Those belong to storage
    // records, which know the step they failed in; a plain Io error does not, so the whole record
    // can be written down here.
    const CommandError full{ErrorCode::io, "There is not enough free disk space to finish this operation.", false};
    // The general record, with the same text and flag as the Io row of the table. It says
    // retryable true because a source that cannot be reached now may be reachable later.
    const CommandError other{ErrorCode::io, "The registered source is currently unavailable.", true};
    const struct {
        int number;
        // ENOSPC means that the device is full and EDQUOT that the user's quota is used up. Both
        // leave no room to write, so they share a record. ENOENT and EIO stand for the remaining
        // numbers; EIO is a disk failure too, but not a lack of space.
        CommandError expected;
    } cases[] = {{ENOSPC, full}, {EDQUOT, full}, {ENOENT, other}, {EIO, other}};
    for (const auto& c : cases) {
        // The error number is enough to find the row in a failure report, since no number occurs
        // twice in the list.
        SCOPED_TRACE(c.number);
        EXPECT_EQ(CoreError::io(IoError::from_errno(c.number)).to_command_error(), c.expected);
    }
    // The full-disk sentence is not the message of a row in kFixedKinds; it depends on the error
    // number. A list gathered from the fixed messages of the kinds would therefore lack it, which
    // is why its presence is checked separately.
    const auto listed = CoreError::answerable_messages();
    // An exact match of the whole sentence, so a listed text with another ending would not do.
    // Position and the number of occurrences do not matter.
    EXPECT_NE(std::find(listed.begin(), listed.end(), full.message), listed.end());
}

// Checks storage records from both sources: one from an operating-system error, then two from
// SQLite failures. The caller supplies the references here, so the messages are compared in full.
TEST(CoreErrorStorage, RecordsDecideRetryAndMessage) {
    // The record converts to a CoreError without a cast, as the StorageIoError is given directly
    // as the initial value. The path has directories in front of the file name so that the next
    // check can show that they are left out of the log text.
    CoreError io = StorageIoError::from_os_error("export", "copy_source", "included source", "/home/me/a.txt",
                                                 IoError::from_errno(EBUSY), "0190a000-0000-7000-8000-000000000000");
    // The log text has everything needed to follow the failure: operation, step, label, error
    // kind, number, retry decision and reference. Of the path /home/me/a.txt it shows the last
    // part alone. EBUSY is 16 on Linux and leads to retryable=true, the same decision that the
    // user's record must carry below.
    EXPECT_EQ(io.log_text(),
              "storage export failed during copy_source for included source a.txt; kind=resource busy; "
              "raw_os_error=Some(16); retryable=true; correlation_id=0190a000-0000-7000-8000-000000000000; "
              "cleanup=not_required");
    // One cause, the operating-system error itself; the storage record adds no second layer. It is
    // read before the conversion further down, which gives up the error.
    ASSERT_EQ(io.causes().size(), 1u);
    EXPECT_EQ(io.causes()[0].debug, R"(Os { code: 16, kind: ResourceBusy, message: "Device or resource busy" })");
    // The user gets the headline, the step, the number and the reference, but not the operation,
    // the label or the file name. The reference is the same one as in the log text, so a quoted
    // message can be matched to its log entry.
    EXPECT_EQ(std::move(io).to_command_error(),
              (CommandError{ErrorCode::io,
                            "The file or folder is in use. Close the other program and try again. Step: copy_source. "
                            "OS error: 16. Reference: 0190a000-0000-7000-8000-000000000000.",
                            true}));

    // Code 5 means busy, so the longer sentence about a lock is expected, with retryable true. The
    // reference "ref-1" is not a UUID, which shows that a supplied reference is passed on as it is
    // and not checked for its form.
    const auto locked =
        CoreError(StorageDatabaseError::from_sql_error("3d_object_mutation", "begin_move_or_rotate",
                                                       SqlFailure::engine("5", "database is locked"), "ref-1"))
            .to_command_error();
    // The code is database, unlike the disk failures above, because a lock is the database's own
    // condition. The sentence differs from the one for a plain Database error with the same code
    // 5, which does not mention retries.
    EXPECT_EQ(locked, (CommandError{ErrorCode::database,
                                    "Vantarel could not finish the database write because SQLite remained temporarily "
                                    "locked after bounded retries. Step: begin_move_or_rotate. SQLite code: 5. "
                                    "Reference: ref-1.",
                                    true}));
    // This failure comes from the layer around the engine and has no SQLite code. Without a code
    // there is no sign of a lock, so the record falls back to the plain sentence and is not
    // retryable.
    const auto failed = CoreError(StorageDatabaseError::from_sql_error("import", "commit_database_publication",
                                                                       SqlFailure::layer("closed"), "ref-2"))
                            .to_command_error();
    // The code reads "unknown" instead of being left out, so the message keeps its shape. The text
    // "closed" from the failure itself is not shown to the user.
    EXPECT_EQ(failed, (CommandError{ErrorCode::database,
                                    "Vantarel could not finish the database write. Step: commit_database_publication. "
                                    "SQLite code: unknown. Reference: ref-2.",
                                    false}));
}

// Converting an error is also what logs it, so callers need no log call of their own. The
// exception is the short-lived busy state: it writes nothing at all, although it produces a record
// like the other kinds.
TEST(CoreErrorLogging, ConversionLogsOnceUnderCoreErrorExceptQuietBusy) {
    // Must come before the first conversion of the test: the first call installs the log, and a
    // conversion made earlier would be written elsewhere.
    RecordingLog& log = recording_log();
    // The log is shared, so entries from tests that ran before in this process may still be there.
    // Clearing it makes the counts below independent of the order of the tests.
    log.entries.clear();
    (void)CoreError(ErrorKind::LocalAccessTemporarilyUnavailable).to_command_error();
    // Shows that the busy kind is quiet, and at the same time that the vector is empty before the
    // second conversion. The count of one below therefore belongs to that conversion alone.
    EXPECT_TRUE(log.entries.empty());
    (void)CoreError(ErrorKind::LocalAccessBlockedByInternetWorld).to_command_error();
    // Exactly one entry: a conversion that logged both at construction and at conversion would
    // give two. The assertion is fatal because the next lines read entry 0.
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].context, "core_error");
    // The message is the log text of the kind and not the sentence for the user. RecordingLog
    // takes it from log_text(), so this entry came in through error_event().
    EXPECT_EQ(log.entries[0].message, "local access is blocked while an internet world is active");
}

// A native failure is logged twice on purpose: once with the raw cause under the name of the
// operation, and once by the ordinary conversion. The raw cause would otherwise be lost, since the
// CoreError passed along does not contain it.
TEST(CoreErrorLogging, NativeErrorIsLoggedUnderItsContextThenAsCoreError) {
    RecordingLog& log = recording_log();
    log.entries.clear();
    // The function takes the operation's name, the native error as text and the CoreError that
    // stands for it, and returns the record of that CoreError. It converts the error itself, so a
    // caller must not convert it again or there would be a third entry.
    const CommandError record =
        normalize_native_error("open_file", "Spawn { errno: 2 }", CoreError(ErrorKind::OpenFileFailed));
    // The same record as the OpenFileFailed row of the table. The text "Spawn { errno: 2 }" does
    // not reach the user; it is found in the first log entry alone.
    EXPECT_EQ(record,
              (CommandError{ErrorCode::io, "The system could not open the file with its default program.", true}));
    ASSERT_EQ(log.entries.size(), 2u);
    // The order is part of the check: the raw cause comes first and the normalized error second,
    // so someone reading the log downwards meets the reason before its result.
    EXPECT_EQ(log.entries[0].context, "open_file");
    // A fixed sentence, the same whatever failed. What differs between failures is in the context
    // and the details, so a search for this sentence finds the native failures together.
    EXPECT_EQ(log.entries[0].message, "A native operation failed before Vantarel normalized the user-facing error.");
    // The native error is passed through unchanged behind the label source_error=, which marks it
    // as text from elsewhere and not as a debug form of a CoreError.
    EXPECT_EQ(log.entries[0].details, "source_error=Spawn { errno: 2 }");
    EXPECT_EQ(log.entries[1].context, "core_error");
    // The debug form of a kind without data is its bare name. The raw cause is not repeated here,
    // so the first entry is the one place that has it.
    EXPECT_EQ(log.entries[1].details, "OpenFileFailed");
}

// Fixes the JSON text exactly, because the receiving side depends on the member names and on the
// spelling of the code. Comparing text and not parsed values is what makes order and spacing part
// of the check.
TEST(CoreErrorWire, RecordIsWrittenCompactInMemberOrder) {
    const CommandError record = CoreError(ErrorKind::RevisionConflict).to_command_error();
    // No blanks or line breaks between the members, the code as a lower-case string and not as a
    // number, and the flag as a JSON boolean. Renaming or reordering a member of CommandError
    // would change this text.
    EXPECT_EQ(json::to_compact(record),
              R"({"code":"conflict","message":"This item changed in the meantime. Try again.","retryable":true})");
}

// How the log records each kind, listed by name: a refusal the user can cause and correct gets a short
// record, a fault of the program or its data keeps its backtrace.
struct ClassCase {
    ErrorKind kind;
    // Spelled out as text beside the enumerator, so that name() is compared with an independent
    // value. Renaming a kind therefore means changing both columns.
    std::string_view name;
    // Separate from the retry flag, and neither follows from the other: RevisionConflict is a
    // refusal that may be retried, InvalidName is a refusal that may not, and TerminalIo is a
    // fault that may.
    ErrorClass logged;
};
// Short names for the two classes, so that a table row fits on one line and the few faults stand
// out among the refusals.
constexpr ErrorClass Refusal = ErrorClass::Refusal;
constexpr ErrorClass Fault = ErrorClass::Fault;
// Unlike kFixedKinds, this table has to follow the order of the enum, because the test uses the
// index as the kind. It also includes Database, StorageIo and StorageDatabase, which have no fixed
// text but do have a class. A new kind goes in at the position it has in the enum.
constexpr ClassCase kClasses[] = {
    {ErrorKind::Database, "Database", Fault},
    {ErrorKind::Migration, "Migration", Fault},
    {ErrorKind::Io, "Io", Fault},
    {ErrorKind::InvalidFolder, "InvalidFolder", Refusal},
    {ErrorKind::InvalidFile, "InvalidFile", Refusal},
    {ErrorKind::InvalidExternalDrop, "InvalidExternalDrop", Refusal},
    {ErrorKind::ExternalDropExpired, "ExternalDropExpired", Refusal},
    {ErrorKind::ExternalDropUnavailable, "ExternalDropUnavailable", Refusal},
    {ErrorKind::PermissionDenied, "PermissionDenied", Refusal},
    {ErrorKind::DuplicateFolder, "DuplicateFolder", Refusal},
    {ErrorKind::DuplicateFile, "DuplicateFile", Refusal},
    {ErrorKind::NotFound, "NotFound", Refusal},
    {ErrorKind::PlanElementNotFound, "PlanElementNotFound", Refusal},
    {ErrorKind::EntryMissing, "EntryMissing", Refusal},
    {ErrorKind::InvalidEntry, "InvalidEntry", Refusal},
    {ErrorKind::EntryOutsideSource, "EntryOutsideSource", Refusal},
    {ErrorKind::ReadOnlySource, "ReadOnlySource", Refusal},
    {ErrorKind::InvalidManagedName, "InvalidManagedName", Refusal},
    {ErrorKind::ManagedNameTooLong, "ManagedNameTooLong", Refusal},
    {ErrorKind::UnsupportedManagedArchive, "UnsupportedManagedArchive", Refusal},
    {ErrorKind::InvalidManagedArchive, "InvalidManagedArchive", Refusal},
    {ErrorKind::ManagedArchiveCreateFailed, "ManagedArchiveCreateFailed", Fault},
    {ErrorKind::ManagedArchiveSourceRequired, "ManagedArchiveSourceRequired", Refusal},
    {ErrorKind::ManagedFileTooLarge, "ManagedFileTooLarge", Refusal},
    {ErrorKind::ManagedDestinationExists, "ManagedDestinationExists", Refusal},
    {ErrorKind::ManagedLinkBlocked, "ManagedLinkBlocked", Refusal},
    {ErrorKind::ManagedRootMismatch, "ManagedRootMismatch", Refusal},
    {ErrorKind::InvalidManagedMove, "InvalidManagedMove", Refusal},
    {ErrorKind::ManagedRootProtected, "ManagedRootProtected", Refusal},
    {ErrorKind::InvalidManagedSelection, "InvalidManagedSelection", Refusal},
    {ErrorKind::ManagedOperationTooLarge, "ManagedOperationTooLarge", Refusal},
    {ErrorKind::ManagedRollbackUnsafe, "ManagedRollbackUnsafe", Fault},
    {ErrorKind::RevisionConflict, "RevisionConflict", Refusal},
    {ErrorKind::InvalidPosition, "InvalidPosition", Refusal},
    {ErrorKind::PositionOccupied, "PositionOccupied", Refusal},
    {ErrorKind::PlanElementOccupied, "PlanElementOccupied", Refusal},
    {ErrorKind::PlanIntersectsBox, "PlanIntersectsBox", Refusal},
    {ErrorKind::InvalidSupport, "InvalidSupport", Refusal},
    {ErrorKind::BoxSupportsOthers, "BoxSupportsOthers", Refusal},
    {ErrorKind::InvalidCabinetPlacement, "InvalidCabinetPlacement", Refusal},
    {ErrorKind::CabinetOccupied, "CabinetOccupied", Refusal},
    {ErrorKind::InvalidCleanupSelection, "InvalidCleanupSelection", Refusal},
    {ErrorKind::InvalidPlanClearSelection, "InvalidPlanClearSelection", Refusal},
    {ErrorKind::InvalidRelationSelection, "InvalidRelationSelection", Refusal},
    {ErrorKind::CleanupCapacityExceeded, "CleanupCapacityExceeded", Refusal},
    {ErrorKind::CleanupSpaceUnavailable, "CleanupSpaceUnavailable", Refusal},
    {ErrorKind::LightLimitReached, "LightLimitReached", Refusal},
    {ErrorKind::StackTooHigh, "StackTooHigh", Refusal},
    {ErrorKind::RoomFull, "RoomFull", Refusal},
    {ErrorKind::UnpackSpaceUnavailable, "UnpackSpaceUnavailable", Refusal},
    {ErrorKind::NothingToUnpack, "NothingToUnpack", Refusal},
    {ErrorKind::InvalidName, "InvalidName", Refusal},
    {ErrorKind::InvalidWorldName, "InvalidWorldName", Refusal},
    {ErrorKind::InvalidWorldSize, "InvalidWorldSize", Refusal},
    {ErrorKind::WorldLoadTooLarge, "WorldLoadTooLarge", Refusal},
    {ErrorKind::FolderWorldTooLarge, "FolderWorldTooLarge", Refusal},
    {ErrorKind::FolderWorldChanged, "FolderWorldChanged", Refusal},
    {ErrorKind::InvalidWorldPassword, "InvalidWorldPassword", Refusal},
    {ErrorKind::InvalidWorldPasswordSettings, "InvalidWorldPasswordSettings", Refusal},
    {ErrorKind::WorldPasswordHasControlCharacter, "WorldPasswordHasControlCharacter", Refusal},
    {ErrorKind::WorldPasswordRequired, "WorldPasswordRequired", Refusal},
    {ErrorKind::LastWorldCannotBeDeleted, "LastWorldCannotBeDeleted", Refusal},
    {ErrorKind::InvalidPortalTarget, "InvalidPortalTarget", Refusal},
    {ErrorKind::InvalidInternetWorldUrl, "InvalidInternetWorldUrl", Refusal},
    {ErrorKind::InternetWorldHostBlocked, "InternetWorldHostBlocked", Refusal},
    {ErrorKind::InternetWorldNetwork, "InternetWorldNetwork", Refusal},
    {ErrorKind::InternetWorldLoadCancelled, "InternetWorldLoadCancelled", Refusal},
    {ErrorKind::InternetWorldCleanup, "InternetWorldCleanup", Fault},
    {ErrorKind::InternetWorldSessionExpired, "InternetWorldSessionExpired", Refusal},
    {ErrorKind::InvalidInternetWorldContent, "InvalidInternetWorldContent", Refusal},
    {ErrorKind::InternetWorldDownloadFailed, "InternetWorldDownloadFailed", Refusal},
    {ErrorKind::LocalAccessBlockedByInternetWorld, "LocalAccessBlockedByInternetWorld", Refusal},
    {ErrorKind::LocalAccessTemporarilyUnavailable, "LocalAccessTemporarilyUnavailable", Refusal},
    {ErrorKind::InvalidColor, "InvalidColor", Refusal},
    {ErrorKind::DoorNeedsAdjacentWall, "DoorNeedsAdjacentWall", Refusal},
    {ErrorKind::InvalidWindow, "InvalidWindow", Refusal},
    {ErrorKind::OuterWallUnchangeable, "OuterWallUnchangeable", Refusal},
    {ErrorKind::InvalidPlanMove, "InvalidPlanMove", Refusal},
    {ErrorKind::InvalidDoor, "InvalidDoor", Refusal},
    {ErrorKind::InvalidDoorSettings, "InvalidDoorSettings", Refusal},
    {ErrorKind::InvalidPreferences, "InvalidPreferences", Refusal},
    {ErrorKind::InvalidPoster, "InvalidPoster", Refusal},
    {ErrorKind::PosterNotFound, "PosterNotFound", Refusal},
    {ErrorKind::WallHasSourcePoster, "WallHasSourcePoster", Refusal},
    {ErrorKind::WallFaceOccupied, "WallFaceOccupied", Refusal},
    {ErrorKind::InvalidPosterPlace, "InvalidPosterPlace", Refusal},
    {ErrorKind::PosterLimitReached, "PosterLimitReached", Refusal},
    {ErrorKind::PosterArtworkNeedsAltText, "PosterArtworkNeedsAltText", Refusal},
    {ErrorKind::InvalidPosterArtwork, "InvalidPosterArtwork", Refusal},
    {ErrorKind::PosterArtworkBudgetReached, "PosterArtworkBudgetReached", Refusal},
    {ErrorKind::InvalidPosterSize, "InvalidPosterSize", Refusal},
    {ErrorKind::PosterHasNoArtwork, "PosterHasNoArtwork", Refusal},
    {ErrorKind::LaunchFailed, "LaunchFailed", Refusal},
    {ErrorKind::TerminalUnavailable, "TerminalUnavailable", Refusal},
    {ErrorKind::TerminalStartFailed, "TerminalStartFailed", Fault},
    {ErrorKind::TerminalSessionExpired, "TerminalSessionExpired", Refusal},
    {ErrorKind::InvalidTerminalRequest, "InvalidTerminalRequest", Refusal},
    {ErrorKind::TerminalIo, "TerminalIo", Fault},
    {ErrorKind::TerminalCapacityReached, "TerminalCapacityReached", Refusal},
    {ErrorKind::WorkspaceItemLimitReached, "WorkspaceItemLimitReached", Refusal},
    {ErrorKind::InvalidWorkspaceItem, "InvalidWorkspaceItem", Refusal},
    {ErrorKind::WorkspaceRecoveryDraftTooLarge, "WorkspaceRecoveryDraftTooLarge", Refusal},
    {ErrorKind::WorkspaceRecoveryCapacityReached, "WorkspaceRecoveryCapacityReached", Refusal},
    {ErrorKind::NativeAppPortalUnavailable, "NativeAppPortalUnavailable", Refusal},
    {ErrorKind::NativeAppPortalStartFailed, "NativeAppPortalStartFailed", Fault},
    {ErrorKind::NativeAppPortalSessionExpired, "NativeAppPortalSessionExpired", Refusal},
    {ErrorKind::NativeAppPortalControlFailed, "NativeAppPortalControlFailed", Refusal},
    {ErrorKind::InvalidNativeAppPortalBounds, "InvalidNativeAppPortalBounds", Refusal},
    {ErrorKind::InvalidDocumentLink, "InvalidDocumentLink", Refusal},
    {ErrorKind::MasterPasswordNotConfigured, "MasterPasswordNotConfigured", Refusal},
    {ErrorKind::InvalidMasterPassword, "InvalidMasterPassword", Refusal},
    {ErrorKind::InvalidMasterPasswordSettings, "InvalidMasterPasswordSettings", Refusal},
    {ErrorKind::MasterPasswordHasControlCharacter, "MasterPasswordHasControlCharacter", Refusal},
    {ErrorKind::DoorLockNotFound, "DoorLockNotFound", Refusal},
    {ErrorKind::Crypto, "Crypto", Fault},
    {ErrorKind::CorruptPath, "CorruptPath", Fault},
    {ErrorKind::SourceUnavailable, "SourceUnavailable", Refusal},
    {ErrorKind::SourceMissing, "SourceMissing", Refusal},
    {ErrorKind::SourceChanged, "SourceChanged", Refusal},
    {ErrorKind::InvalidSourceRelink, "InvalidSourceRelink", Refusal},
    {ErrorKind::OpenFailed, "OpenFailed", Refusal},
    {ErrorKind::OpenFileFailed, "OpenFileFailed", Refusal},
    {ErrorKind::NoProgramForFile, "NoProgramForFile", Refusal},
    {ErrorKind::ClipboardUnavailable, "ClipboardUnavailable", Refusal},
    {ErrorKind::UnsupportedTextDocument, "UnsupportedTextDocument", Refusal},
    {ErrorKind::TextDocumentTooLarge, "TextDocumentTooLarge", Refusal},
    {ErrorKind::UnsupportedTextEncoding, "UnsupportedTextEncoding", Refusal},
    {ErrorKind::TextDocumentEditSessionExpired, "TextDocumentEditSessionExpired", Refusal},
    {ErrorKind::TextDocumentSaveConflict, "TextDocumentSaveConflict", Refusal},
    {ErrorKind::InvalidTextDocumentContent, "InvalidTextDocumentContent", Refusal},
    {ErrorKind::UnsupportedWallMedia, "UnsupportedWallMedia", Refusal},
    {ErrorKind::UnsafeLocalMedia, "UnsafeLocalMedia", Refusal},
    {ErrorKind::LocalMediaExpired, "LocalMediaExpired", Refusal},
    {ErrorKind::InvalidWorldPackage, "InvalidWorldPackage", Refusal},
    {ErrorKind::InvalidWorldPackageDetail, "InvalidWorldPackageDetail", Refusal},
    {ErrorKind::WorldPackageTooLarge, "WorldPackageTooLarge", Refusal},
    {ErrorKind::WorldPackageTooLargeDetail, "WorldPackageTooLargeDetail", Refusal},
    {ErrorKind::UnsafeWorldPackage, "UnsafeWorldPackage", Refusal},
    {ErrorKind::UnsafeWorldPackageDetail, "UnsafeWorldPackageDetail", Refusal},
    {ErrorKind::StorageIo, "StorageIo", Fault},
    {ErrorKind::StorageDatabase, "StorageDatabase", Fault},
    {ErrorKind::WorldPackageDestinationInsideSource, "WorldPackageDestinationInsideSource", Refusal},
    {ErrorKind::WorldPackageSourceChanged, "WorldPackageSourceChanged", Refusal},
    {ErrorKind::WorldPackagePathConflict, "WorldPackagePathConflict", Refusal},
    {ErrorKind::CloudPlaceholderUnavailable, "CloudPlaceholderUnavailable", Refusal},
    {ErrorKind::DatabaseInvariant, "DatabaseInvariant", Fault},
    {ErrorKind::ManagedRootRequired, "ManagedRootRequired", Refusal},
    {ErrorKind::InvalidWorkspaceMetadata, "InvalidWorkspaceMetadata", Refusal},
    {ErrorKind::WorkspaceIdentityMismatch, "WorkspaceIdentityMismatch", Refusal},
    {ErrorKind::WorkspaceUnavailable, "WorkspaceUnavailable", Refusal},
    {ErrorKind::WorkspaceInitializationConfirmationRequired, "WorkspaceInitializationConfirmationRequired", Refusal},
    {ErrorKind::WorkspaceSelectionExpired, "WorkspaceSelectionExpired", Refusal},
    {ErrorKind::PortableWorkspaceLimitExceeded, "PortableWorkspaceLimitExceeded", Refusal},
    {ErrorKind::PortableWorkspaceSequenceConflict, "PortableWorkspaceSequenceConflict", Refusal},
    {ErrorKind::PortableWorkspaceDependencyPending, "PortableWorkspaceDependencyPending", Refusal},
    {ErrorKind::UndoUnavailable, "UndoUnavailable", Refusal},
    {ErrorKind::UndoSnapshotTooLarge, "UndoSnapshotTooLarge", Refusal},
    {ErrorKind::UndoRestoreFailed, "UndoRestoreFailed", Fault},
    {ErrorKind::UnsupportedSchema, "UnsupportedSchema", Fault},
    {ErrorKind::CorruptData, "CorruptData", Fault},
    {ErrorKind::WorldBackupsUnavailable, "WorldBackupsUnavailable", Fault},
    {ErrorKind::DialogUnavailable, "DialogUnavailable", Refusal},
    {ErrorKind::DialogNotOpen, "DialogNotOpen", Refusal},
    {ErrorKind::CommandUnavailable, "CommandUnavailable", Refusal},
    {ErrorKind::ManagedLinkInside, "ManagedLinkInside", Refusal},
};

// Checks order, name and class of each kind in one pass. The class is listed by hand, so adding a
// kind forces a decision about how it is logged instead of leaving it to a default.
TEST(ErrorClassTest, EveryKindIsARefusalOrAFaultByName) {
    // Fatal because the loop indexes kClasses up to kErrorKindCount; with a shorter table it would
    // read past the end. It also makes sure that no row is left over unread.
    ASSERT_EQ(std::size(kClasses), kErrorKindCount);
    for (std::size_t i = 0; i < kErrorKindCount; ++i) {
        const ClassCase& c = kClasses[i];
        // Fatal as well: one row too many or too few shifts all the rows after it, and the report
        // would fill with errors that have a single reason. The first mismatch names the place
        // where table and enum part.
        ASSERT_EQ(c.kind, static_cast<ErrorKind>(i)) << c.name;
        // Built from the kind alone, without an error number, even for kinds that wrap a failure.
        // The result is the class a kind has by default, which for Io is a fault. The next test
        // shows that a particular error number can turn it into a refusal.
        const CoreError error(c.kind);
        EXPECT_EQ(error.name(), c.name);
        // The name is printed with a mismatch because the two classes alone would not tell which
        // of the many rows is meant. The expectation does not stop the loop, so several wrong
        // classes are reported in one run.
        EXPECT_EQ(error.error_class(), c.logged) << c.name;
    }
}

// A file-system failure of a full disk or of a path that is not there is a refusal whichever kind
// carries it; any other stays a fault.
TEST(ErrorClassTest, FullDiskAndMissingPathsAreRefusalsOtherFileSystemFailuresFaults) {
    // The first four numbers describe something the user can put right: a path that is gone, a
    // part of a path that is not a directory, a full disk, a used-up quota. The other four stay
    // faults, and these include refused access (EACCES) and a read-only file system (EROFS).
    const struct {
        int os_error;
        // Not the same question as whether to retry: ENOSPC is a refusal that is not retried,
        // while EIO is a fault although a plain Io error with it says retryable true.
        ErrorClass logged;
    } cases[] = {{ENOENT, Refusal}, {ENOTDIR, Refusal}, {ENOSPC, Refusal}, {EDQUOT, Refusal},
                 {EIO, Fault},      {EACCES, Fault},    {EROFS, Fault},    {EMFILE, Fault}};
    for (const auto& c : cases) {
        // First carrier: the general Io kind, whose default class is a fault. For the first four
        // numbers the error number must override that default. The number is printed on failure in
        // place of a trace.
        EXPECT_EQ(CoreError::io(IoError::from_errno(c.os_error)).error_class(), c.logged) << c.os_error;
        // Second carrier: a storage record, built here without a reference. Its kind is also a
        // fault by default, so the same numbers have to change the class in the same way. The step
        // and the label are the same for all the rows, which leaves the error number as the one
        // thing that varies.
        const CoreError storage =
            StorageIoError::for_path("export", "copy_source", "included source", "/a", IoError::from_errno(c.os_error));
        // Checked against the same expected value as the Io error above. If the rule were changed
        // for one of the two carriers alone, one of these two lines would fail.
        EXPECT_EQ(storage.error_class(), c.logged) << c.os_error;
    }
}

}  // namespace
}  // namespace vantarel
