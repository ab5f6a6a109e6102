/*
 * Turns an internal failure into the record a command answers with, and into the texts given to
 * the log. A constant table holds a row for each error kind with its class, code, retry hint and
 * texts; an error object holds just its kind and a payload such as an SQL failure, an I/O error, a
 * detail string or a storage record. The conversion logs the error, builds the record from row and
 * payload, and then drops the payload, in that order. Two pieces of state are shared: a
 * process-wide pointer to the installed log, and a per-thread name of the running command that
 * scopes set and restore.
 */
#include "error/core_error.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <utility>

#include "error/error_log.hpp"
#include "error/message_template.hpp"
#include "error/safe_text.hpp"

namespace vantarel {
namespace {

using records::CommandError;
using records::ErrorCode;

// How a kind's texts are formed.
enum class TextForm : std::uint8_t {
    // Migration and Io use this form while they hold an SqlFailure or an IoError, so their cause
    // shows in causes() and debug_form() but not in the texts. The exception is a full disk met as
    // an IoError, which build_record() answers with a headline of its own.
    Fixed,                  // message and log text as written
    // Both row texts end in a colon and a space, and the payload string is appended as it stands.
    // With the detail "x", InvalidWorldPackageDetail answers "This world package is invalid: x"
    // and logs "the world package is invalid: x".
    DetailInMessageAndLog,  // both end in the detail text
    // The row's message must be a whole sentence here, while its log text stops before the detail.
    // DatabaseInvariant has this form.
    DetailInLog,            // fixed message; the log text ends in the detail text
    // The row's message stays empty, since build_record() picks among the pool-busy text, the disk
    // text and the database text. The log text is the row's fixed one; the SQL failure itself is
    // given by causes().
    Database,               // message built from the SQL-layer failure
    // Both row texts stay empty. Once the payload is gone, log_text() gives an empty string and
    // build_record() falls back to fixed_record(), whose message is then empty as well.
    StorageRecord,          // message and log text come from the storage record
};

// The views refer to string literals, which live as long as the program, and the table is
// constant, so any thread can read a row without a lock. The code and retryable of a Database or
// StorageRecord row reach a caller only through fixed_record(), because build_record() sets its
// own for these forms.
struct KindRow {
    std::string_view name;
    // The class by default. error_class() answers Refusal instead for some I/O conditions: an Io
    // error of kind NotFound is a Refusal although its row says Fault.
    ErrorClass logged;
    ErrorCode code;
    // A full disk met as an IoError answers false even where the row says true, as the Io row
    // does.
    bool retryable;
    TextForm form;
    // In the DetailInLog form this is the whole message, and just the log text stops short of the
    // detail. An empty message is left out of answerable_messages().
    std::string_view message;   // for the detail forms: the text before the detail
    std::string_view log_text;  // likewise
};

// row() indexes this table with the enumerator's number, so the rows must stand in the order of
// ErrorKind. Swapped rows would still compile and give a kind another kind's code and text. The
// array type rejects a surplus row, but too few rows would leave empty ones at the end, without
// name or message. A new kind needs its enumerator and its row at the same place; if it carries a
// payload, the constructor that takes a kind needs a case as well.
constexpr std::array<KindRow, kErrorKindCount> kKinds{{
    {"Database", ErrorClass::Fault, ErrorCode::database, false, TextForm::Database, "", "database operation failed"},
    {"Migration", ErrorClass::Fault, ErrorCode::database, true, TextForm::Fixed,
     "The local storage could not be updated.", "database migration failed"},
    {"Io", ErrorClass::Fault, ErrorCode::io, true, TextForm::Fixed, "The registered source is currently unavailable.",
     "filesystem metadata could not be read"},
    {"InvalidFolder", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "Choose an existing, readable folder.", "the selected path is not a readable directory"},
    {"InvalidFile", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "Choose an existing, readable file.", "the selected path is not a readable file"},
    {"InvalidExternalDrop", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "Drag one folder or one file at a time from the file manager.",
     "the external drop must contain exactly one file or directory"},
    {"ExternalDropExpired", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "This drag action expired. Drag the folder or file again.", "the external drop token is missing or expired"},
    {"ExternalDropUnavailable", ErrorClass::Refusal, ErrorCode::unsupported, false, TextForm::Fixed,
     "Dragging from the file manager is not available in this window.",
     "the native external drop bridge is unavailable"},
    {"PermissionDenied", ErrorClass::Refusal, ErrorCode::permission_denied, false, TextForm::Fixed,
     "Vantarel cannot read this source.", "the selected directory cannot be read"},
    {"DuplicateFolder", ErrorClass::Refusal, ErrorCode::conflict, false, TextForm::Fixed,
     "This folder is already in Vantarel.", "this directory is already registered"},
    {"DuplicateFile", ErrorClass::Refusal, ErrorCode::conflict, false, TextForm::Fixed,
     "This file is already in Vantarel.", "this file is already registered"},
    {"NotFound", ErrorClass::Refusal, ErrorCode::not_found, false, TextForm::Fixed, "This object no longer exists.",
     "the requested box does not exist"},
    {"PlanElementNotFound", ErrorClass::Refusal, ErrorCode::not_found, false, TextForm::Fixed,
     "This floor-plan element no longer exists.", "the requested floor-plan element does not exist"},
    {"EntryMissing", ErrorClass::Refusal, ErrorCode::not_found, true, TextForm::Fixed,
     "This item no longer exists. Refresh the folder view.", "the requested folder entry does not exist"},
    {"InvalidEntry", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "This folder location is no longer valid. Open the box again.", "the requested folder entry is invalid"},
    {"EntryOutsideSource", ErrorClass::Refusal, ErrorCode::permission_denied, false, TextForm::Fixed,
     "This item is outside the registered folder and will not be opened.",
     "the requested folder entry is outside the registered source"},
    {"ReadOnlySource", ErrorClass::Refusal, ErrorCode::permission_denied, false, TextForm::Fixed,
     "This box is read-only. Management actions are only available in the active Vantarel workspace.",
     "the requested source is read-only"},
    {"InvalidManagedName", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "Use a valid Windows name without paths, reserved names, or trailing periods.",
     "the managed entry name is invalid"},
    {"ManagedNameTooLong", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "This name is too long. Use a shorter name.", "the managed entry name is longer than 240 bytes"},
    {"UnsupportedManagedArchive", ErrorClass::Refusal, ErrorCode::unsupported, false, TextForm::Fixed,
     "Only a .zip file can be extracted to a managed box.", "the selected managed archive type is not supported"},
    {"InvalidManagedArchive", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "This ZIP is damaged or contains an unsafe path, link, duplicate, or unsupported entry.",
     "the selected managed archive is invalid or unsafe"},
    {"ManagedArchiveCreateFailed", ErrorClass::Fault, ErrorCode::io, true, TextForm::Fixed,
     "Vantarel could not safely create the ZIP. The incomplete archive was removed.",
     "the managed ZIP could not be created safely"},
    {"ManagedArchiveSourceRequired", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "Create a ZIP only from an available managed folder box inside the active Vantarel workspace.",
     "a managed directory is required to create a ZIP"},
    {"ManagedFileTooLarge", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "A new simple file may be at most 256 KiB.", "the managed file is too large"},
    {"ManagedDestinationExists", ErrorClass::Refusal, ErrorCode::conflict, false, TextForm::Fixed,
     "An item with this name already exists at the destination.", "the managed destination already exists"},
    {"ManagedLinkBlocked", ErrorClass::Refusal, ErrorCode::permission_denied, false, TextForm::Fixed,
     "The write action was stopped because the final path is not safely inside the active Vantarel workspace.",
     "a symlink or junction blocks this managed operation"},
    {"ManagedRootMismatch", ErrorClass::Refusal, ErrorCode::permission_denied, false, TextForm::Fixed,
     "The write action was stopped because the final path is not safely inside the active Vantarel workspace.",
     "the managed root does not match the configured root"},
    {"InvalidManagedMove", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "A folder cannot be moved into itself or one of its subfolders.", "the managed entry cannot be moved into itself"},
    {"ManagedRootProtected", ErrorClass::Refusal, ErrorCode::permission_denied, false, TextForm::Fixed,
     "The active Vantarel workspace root itself cannot be renamed, copied, moved, or deleted.",
     "the managed root itself cannot be changed"},
    {"InvalidManagedSelection", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "Select only current managed files or folders without overlapping parent and child items.",
     "the managed selection is invalid"},
    {"ManagedOperationTooLarge", ErrorClass::Refusal, ErrorCode::unsupported, false, TextForm::Fixed,
     "This folder tree exceeds Vantarel's safe limit of 100,000 entries or 64 GiB for one operation.",
     "the managed operation exceeds the safe tree limits"},
    {"ManagedRollbackUnsafe", ErrorClass::Fault, ErrorCode::conflict, false, TextForm::Fixed,
     "The new managed item changed in the meantime and was therefore not removed.",
     "a newly created managed file changed before rollback"},
    {"RevisionConflict", ErrorClass::Refusal, ErrorCode::conflict, true, TextForm::Fixed,
     "This item changed in the meantime. Try again.", "the requested object was changed by another operation"},
    {"InvalidPosition", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "This position is outside the room grid.", "the requested grid position is outside the room"},
    {"PositionOccupied", ErrorClass::Refusal, ErrorCode::conflict, true, TextForm::Fixed,
     "An object already occupies this position.", "the requested grid position is occupied"},
    {"PlanElementOccupied", ErrorClass::Refusal, ErrorCode::conflict, false, TextForm::Fixed,
     "A floor-plan element already occupies this grid position.",
     "a floor-plan element already occupies this grid edge or point"},
    {"PlanIntersectsBox", ErrorClass::Refusal, ErrorCode::conflict, false, TextForm::Fixed,
     "This wall or door intersects an object. Move the object first.",
     "the wall or door would intersect an existing box"},
    {"InvalidSupport", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "This object would float or overhang.", "the requested box placement is not fully supported"},
    {"BoxSupportsOthers", ErrorClass::Refusal, ErrorCode::conflict, false, TextForm::Fixed,
     "Move the objects stacked on top of this one first.", "the requested box supports another box"},
    {"InvalidCabinetPlacement", ErrorClass::Refusal, ErrorCode::conflict, false, TextForm::Fixed,
     "The storage box or cabinet needs a clear floor area and cannot cross a wall.",
     "the cabinet placement is invalid or obstructed"},
    {"CabinetOccupied", ErrorClass::Refusal, ErrorCode::conflict, false, TextForm::Fixed,
     "Empty this storage box or cabinet before removing it.", "the cabinet still contains boxes"},
    {"InvalidCleanupSelection", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "Select only loose floor objects without anything stacked on top.", "the cleanup selection is invalid"},
    {"InvalidPlanClearSelection", ErrorClass::Refusal, ErrorCode::conflict, true, TextForm::Fixed,
     "The floor plan changed before it could be cleared. Refresh the map and try again.",
     "the floor-plan clear selection is invalid"},
    {"InvalidRelationSelection", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "Too many visible objects were requested for folder relations.", "the source relation selection is invalid"},
    {"CleanupCapacityExceeded", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "The selected objects do not fit in this new box or cabinet.",
     "the selected objects do not fit in this storage container"},
    {"CleanupSpaceUnavailable", ErrorClass::Refusal, ErrorCode::conflict, false, TextForm::Fixed,
     "There is no safe clear floor area for the new box or cabinet.",
     "there is no safe position for the new storage container"},
    {"LightLimitReached", ErrorClass::Refusal, ErrorCode::conflict, false, TextForm::Fixed,
     "This world already has the maximum of 14 ceiling lights.", "this world already has the maximum number of lights"},
    {"StackTooHigh", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "This stack does not fit under the ceiling.", "the requested stack is too high"},
    {"RoomFull", ErrorClass::Refusal, ErrorCode::conflict, false, TextForm::Fixed,
     "There are no free grid positions left in this room.", "the room has no free grid positions"},
    {"UnpackSpaceUnavailable", ErrorClass::Refusal, ErrorCode::conflict, false, TextForm::Fixed,
     "The entire direct layer does not fit in free positions in the 3D world. The original box remains intact.",
     "the complete direct layer cannot be placed safely"},
    {"NothingToUnpack", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "This box has no direct folders or regular files that can be unpacked safely.",
     "the box has no direct entries that can be unpacked safely"},
    {"InvalidName", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "A name must contain between 1 and 80 visible characters.", "the box name is invalid"},
    {"InvalidWorldName", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "Give the world a name containing between 1 and 80 visible characters.", "the world name is invalid"},
    {"InvalidWorldSize", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "Choose a world width and depth between 10 and 200 metres.", "the world dimensions are invalid"},
    {"WorldLoadTooLarge", ErrorClass::Refusal, ErrorCode::unsupported, false, TextForm::Fixed,
     "This world is too large to load safely. Choose another world or restore a smaller backup.",
     "the world exceeds the safe local load limit"},
    {"FolderWorldTooLarge", ErrorClass::Refusal, ErrorCode::unsupported, false, TextForm::Fixed,
     "This folder has too many directly visible items to build safely as one Vantarel world.",
     "the selected folder has too many direct items for one safe world"},
    {"FolderWorldChanged", ErrorClass::Refusal, ErrorCode::conflict, true, TextForm::Fixed,
     "This folder changed while Vantarel was building the world. Choose it again and retry.",
     "the selected folder changed while its world was being built"},
    {"InvalidWorldPassword", ErrorClass::Refusal, ErrorCode::permission_denied, false, TextForm::Fixed,
     "The world password is incorrect.", "the world password is invalid"},
    {"InvalidWorldPasswordSettings", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "Use a world password containing between 8 and 128 characters.", "the new world password settings are invalid"},
    {"WorldPasswordHasControlCharacter", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "A world password cannot contain line breaks, tabs or other control characters.",
     "the new world password contains a control character"},
    {"WorldPasswordRequired", ErrorClass::Refusal, ErrorCode::permission_denied, false, TextForm::Fixed,
     "Enter the password to open this world.", "this world requires a password"},
    {"LastWorldCannotBeDeleted", ErrorClass::Refusal, ErrorCode::conflict, false, TextForm::Fixed,
     "Create another world before deleting this one.", "the final world cannot be deleted"},
    {"InvalidPortalTarget", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "Choose another existing world as the portal destination.", "the portal destination is invalid"},
    {"InvalidInternetWorldUrl", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "Use a public HTTPS internet-world URL without credentials, a fragment, localhost, or an IP-literal host.",
     "the internet-world URL is invalid"},
    {"InternetWorldHostBlocked", ErrorClass::Refusal, ErrorCode::permission_denied, false, TextForm::Fixed,
     "Vantarel blocked this internet-world host because it is not publicly routable.",
     "the internet-world host is not public"},
    {"InternetWorldNetwork", ErrorClass::Refusal, ErrorCode::io, true, TextForm::Fixed,
     "Vantarel could not securely download this internet world.", "the internet world could not be downloaded"},
    {"InternetWorldLoadCancelled", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "The internet-world transition was cancelled.", "the internet-world load was cancelled"},
    {"InternetWorldCleanup", ErrorClass::Fault, ErrorCode::io, true, TextForm::Fixed,
     "Vantarel could not remove all temporary internet-world data. Close active media and try leaving again.",
     "the internet-world session could not be removed"},
    {"InternetWorldSessionExpired", ErrorClass::Refusal, ErrorCode::not_found, false, TextForm::Fixed,
     "This temporary internet-world session is no longer active.", "the internet-world session is missing or expired"},
    {"InvalidInternetWorldContent", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "This internet-world content item is invalid or no longer belongs to the active object.",
     "the internet-world content item is invalid"},
    {"InternetWorldDownloadFailed", ErrorClass::Refusal, ErrorCode::io, true, TextForm::Fixed,
     "Vantarel could not save this download at the selected destination.",
     "the internet-world download could not be saved"},
    {"LocalAccessBlockedByInternetWorld", ErrorClass::Refusal, ErrorCode::permission_denied, false, TextForm::Fixed,
     "Local Vantarel data and native actions are unavailable while an internet world is active.",
     "local access is blocked while an internet world is active"},
    {"LocalAccessTemporarilyUnavailable", ErrorClass::Refusal, ErrorCode::busy, true, TextForm::Fixed,
     "Vantarel is briefly finishing trusted local workspace maintenance.",
     "local access is temporarily busy with trusted maintenance"},
    {"InvalidColor", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "Use a color in the format #RRGGBB.", "the box color is invalid"},
    {"DoorNeedsAdjacentWall", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "A door requires two adjacent wall sections.", "the selected wall cannot become a two-cell door"},
    {"InvalidWindow", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "Only an individual wall section can be converted into a window.",
     "the requested floor-plan element cannot become a window"},
    {"OuterWallUnchangeable", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "The outer walls cannot take a door or a window, nor be removed.",
     "the outer wall cannot become a door or window or be erased"},
    {"InvalidPlanMove", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "Only doors and windows can be moved on the floor plan.", "the requested floor-plan element cannot be moved"},
    {"InvalidDoor", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed, "This item is not a door.",
     "the requested floor-plan element is not a door"},
    {"InvalidDoorSettings", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "Check the room name, question, code, and unlock time.", "the door label or lock settings are invalid"},
    {"InvalidPreferences", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "Check the brightness, location name, and coordinates.", "the lighting or location preferences are invalid"},
    {"InvalidPoster", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "Check the poster title and shortcut target. Websites must use http:// or https://.",
     "the wall poster settings are invalid"},
    {"PosterNotFound", ErrorClass::Refusal, ErrorCode::not_found, false, TextForm::Fixed,
     "This wall poster no longer exists.", "the requested wall poster does not exist"},
    {"WallHasSourcePoster", ErrorClass::Refusal, ErrorCode::conflict, false, TextForm::Fixed,
     "Drag the folder or file shortcut back into the world before changing this wall.",
     "the wall contains a source shortcut that must be restored first"},
    {"WallFaceOccupied", ErrorClass::Refusal, ErrorCode::conflict, false, TextForm::Fixed,
     "This side of the wall already has a poster. Choose a free wall section or the other side.",
     "the wall face already carries a poster"},
    {"InvalidPosterPlace", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "A poster needs 1 to 8 plain wall sections in a row, on a side that faces the room.",
     "the poster's wall sections are not a usable run"},
    {"PosterLimitReached", ErrorClass::Refusal, ErrorCode::conflict, false, TextForm::Fixed,
     "This world already has the maximum of 128 wall posters.",
     "this world already has the maximum number of wall posters"},
    {"PosterArtworkNeedsAltText", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "Attached artwork always needs a meaningful description.", "the poster artwork has no alternative text"},
    {"InvalidPosterArtwork", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "Choose PNG, JPEG or WebP artwork of at most 8 MiB, 8192 pixels a side and 24 megapixels.",
     "the poster artwork is not an accepted image"},
    {"PosterArtworkBudgetReached", ErrorClass::Refusal, ErrorCode::conflict, false, TextForm::Fixed,
     "The artwork of this world would exceed 64 MiB. Remove artwork from another poster first.",
     "the world's poster artwork would exceed its budget"},
    {"InvalidPosterSize", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "A poster is 0.8 to 5 metres high and hangs between 0.2 and 5.2 metres above the floor.",
     "the poster height or vertical centre is out of range"},
    {"PosterHasNoArtwork", ErrorClass::Refusal, ErrorCode::not_found, false, TextForm::Fixed,
     "This poster has no artwork to remove.", "the wall poster has no artwork"},
    {"LaunchFailed", ErrorClass::Refusal, ErrorCode::io, false, TextForm::Fixed,
     "The operating system could not launch this shortcut.",
     "the operating system could not launch the wall poster target"},
    {"TerminalUnavailable", ErrorClass::Refusal, ErrorCode::unsupported, false, TextForm::Fixed,
     "PowerShell 7 and Windows PowerShell are not available on this computer.",
     "PowerShell is unavailable on this Windows installation"},
    {"TerminalStartFailed", ErrorClass::Fault, ErrorCode::io, true, TextForm::Fixed,
     "Vantarel could not start the PowerShell terminal.", "the PowerShell pseudo-terminal could not be started"},
    {"TerminalSessionExpired", ErrorClass::Refusal, ErrorCode::not_found, false, TextForm::Fixed,
     "This temporary terminal session has ended. Restart it to continue.",
     "the terminal session is missing or has ended"},
    {"InvalidTerminalRequest", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "The terminal input or requested terminal size is invalid.", "the terminal input or dimensions are invalid"},
    {"TerminalIo", ErrorClass::Fault, ErrorCode::io, true, TextForm::Fixed,
     "The PowerShell terminal stopped responding.",
     "the terminal pseudo-terminal could not be read, written, or resized"},
    {"TerminalCapacityReached", ErrorClass::Refusal, ErrorCode::conflict, false, TextForm::Fixed,
     "Four terminals are already running. Stop one before starting another.",
     "four terminal processes are already running"},
    {"WorkspaceItemLimitReached", ErrorClass::Refusal, ErrorCode::conflict, false, TextForm::Fixed,
     "The open-item limit has been reached. Close an item in Open items before opening another.",
     "the workspace session has reached its logical item limit"},
    {"InvalidWorkspaceItem", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "This workspace item contains invalid or unsupported session state.", "the workspace item state is invalid"},
    {"WorkspaceRecoveryDraftTooLarge", ErrorClass::Refusal, ErrorCode::unsupported, false, TextForm::Fixed,
     "This recovery draft exceeds the 1 MiB safety limit.", "the workspace recovery draft exceeds a safe limit"},
    {"WorkspaceRecoveryCapacityReached", ErrorClass::Refusal, ErrorCode::conflict, false, TextForm::Fixed,
     "Workspace recovery storage has reached its 16 MiB safety limit.",
     "workspace recovery storage has reached its safe capacity"},
    {"NativeAppPortalUnavailable", ErrorClass::Refusal, ErrorCode::unsupported, false, TextForm::Fixed,
     "The Native App Portal is available only in the desktop window on an X11 display.",
     "the native app portal needs the desktop window on an X11 display"},
    {"NativeAppPortalStartFailed", ErrorClass::Fault, ErrorCode::io, true, TextForm::Fixed,
     "Vantarel could not start this program.", "the program could not be started for the native app portal"},
    {"NativeAppPortalSessionExpired", ErrorClass::Refusal, ErrorCode::not_found, false, TextForm::Fixed,
     "This temporary Native App Portal session has ended.", "the native app portal session is missing or has ended"},
    {"NativeAppPortalControlFailed", ErrorClass::Refusal, ErrorCode::permission_denied, false, TextForm::Fixed,
     "The window system did not allow Vantarel to control this program window safely. The program remains a normal separate window.",
     "the native app portal window could not be controlled safely"},
    {"InvalidNativeAppPortalBounds", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "The Native App Portal does not have a usable docking area.", "the native app portal docking bounds are invalid"},
    {"InvalidDocumentLink", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "Only complete http:// and https:// document links can be opened.", "the document link is invalid or unsupported"},
    {"MasterPasswordNotConfigured", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "Configure a master password in Settings first.", "a master password has not been configured"},
    {"InvalidMasterPassword", ErrorClass::Refusal, ErrorCode::permission_denied, false, TextForm::Fixed,
     "The master password is incorrect.", "the supplied master password is incorrect"},
    {"InvalidMasterPasswordSettings", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "Use a master password containing between 8 and 128 characters.", "the new master password is invalid"},
    {"MasterPasswordHasControlCharacter", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "A master password cannot contain line breaks, tabs or other control characters.",
     "the new master password contains a control character"},
    {"DoorLockNotFound", ErrorClass::Refusal, ErrorCode::not_found, false, TextForm::Fixed,
     "This door does not have a lock.", "the requested door has no lock"},
    {"Crypto", ErrorClass::Fault, ErrorCode::unsupported, false, TextForm::Fixed,
     "The local security data could not be processed securely.", "cryptographic operation failed"},
    {"CorruptPath", ErrorClass::Fault, ErrorCode::unsupported, false, TextForm::Fixed,
     "The local Vantarel data cannot be read safely.", "stored path metadata is invalid"},
    {"SourceUnavailable", ErrorClass::Refusal, ErrorCode::io, true, TextForm::Fixed,
     "The registered source is currently unavailable.", "the registered folder is currently unavailable"},
    {"SourceMissing", ErrorClass::Refusal, ErrorCode::source_missing, false, TextForm::Fixed,
     "The registered source no longer exists at this location.", "the registered folder no longer exists"},
    {"SourceChanged", ErrorClass::Refusal, ErrorCode::source_missing, false, TextForm::Fixed,
     "The source at this location is no longer the same.",
     "the folder at the registered path is no longer the same folder"},
    {"InvalidSourceRelink", ErrorClass::Refusal, ErrorCode::conflict, false, TextForm::Fixed,
     "This replacement has different Vantarel authority and was not linked.",
     "the replacement source conflicts with existing Vantarel authority"},
    {"OpenFailed", ErrorClass::Refusal, ErrorCode::io, true, TextForm::Fixed,
     "The file manager could not open the folder.", "the operating system could not open the folder"},
    {"OpenFileFailed", ErrorClass::Refusal, ErrorCode::io, true, TextForm::Fixed,
     "The system could not open the file with its default program.", "the operating system could not open the file"},
    {"NoProgramForFile", ErrorClass::Refusal, ErrorCode::unsupported, false, TextForm::Fixed,
     "No program on this system opens this type of file.", "the desktop's opener found no program for the file"},
    {"ClipboardUnavailable", ErrorClass::Refusal, ErrorCode::io, true, TextForm::Fixed,
     "Vantarel could not copy the full path to the clipboard.", "the full path could not be copied to the clipboard"},
    {"UnsupportedTextDocument", ErrorClass::Refusal, ErrorCode::unsupported_text_document, false, TextForm::Fixed,
     "This file type opens with its default program.", "this file type cannot be read as a text document"},
    {"TextDocumentTooLarge", ErrorClass::Refusal, ErrorCode::text_document_too_large, false, TextForm::Fixed,
     "This text document is larger than 1 MiB and cannot be read safely in the 3D world.",
     "the text document is too large to read in the 3D world"},
    {"UnsupportedTextEncoding", ErrorClass::Refusal, ErrorCode::unsupported_text_document, false, TextForm::Fixed,
     "This file cannot be decoded as text and opens with its default program.",
     "the text document encoding is not supported"},
    {"TextDocumentEditSessionExpired", ErrorClass::Refusal, ErrorCode::not_found, false, TextForm::Fixed,
     "This text-editing session expired. Close and reopen the document before saving.",
     "the text document edit session is missing or expired"},
    {"TextDocumentSaveConflict", ErrorClass::Refusal, ErrorCode::conflict, false, TextForm::Fixed,
     "This file changed outside Vantarel after you opened it. Your draft was not saved; close and reopen the document to load the current file.",
     "the text document changed after the edit session opened"},
    {"InvalidTextDocumentContent", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "The document contains a null character and cannot be saved as text.",
     "the replacement text document content is invalid"},
    {"UnsupportedWallMedia", ErrorClass::Refusal, ErrorCode::unsupported, false, TextForm::Fixed,
     "This file cannot be displayed safely inside Vantarel. Open it with its default program instead.",
     "this source type cannot be displayed as wall media"},
    {"UnsafeLocalMedia", ErrorClass::Refusal, ErrorCode::permission_denied, false, TextForm::Fixed,
     "Vantarel stopped this local media because the source changed or is no longer a safe regular file.",
     "the local wall-media source is no longer safe to read"},
    {"LocalMediaExpired", ErrorClass::Refusal, ErrorCode::not_found, true, TextForm::Fixed,
     "This temporary local-media session expired. Open the document or poster again.",
     "the local wall-media session is missing or expired"},
    {"InvalidWorldPackage", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "Choose a valid .vantarel ZIP or standalone world.json. Vantarel could not identify a more specific manifest error.",
     "the world package is invalid or unsupported"},
    {"InvalidWorldPackageDetail", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::DetailInMessageAndLog,
     "This world package is invalid: ", "the world package is invalid: "},
    {"WorldPackageTooLarge", ErrorClass::Refusal, ErrorCode::unsupported, false, TextForm::Fixed,
     "This world package exceeds Vantarel's safe content limits.", "the world package exceeds the safe size limits"},
    {"WorldPackageTooLargeDetail", ErrorClass::Refusal, ErrorCode::unsupported, false, TextForm::DetailInMessageAndLog,
     "This world package exceeds a safe limit: ", "the world package exceeds a safe limit: "},
    {"UnsafeWorldPackage", ErrorClass::Refusal, ErrorCode::permission_denied, false, TextForm::Fixed,
     "Vantarel rejected an unsafe path, link, or conflicting item in this world package.",
     "the world package contains an unsafe entry or source link"},
    {"UnsafeWorldPackageDetail", ErrorClass::Refusal, ErrorCode::permission_denied, false,
     TextForm::DetailInMessageAndLog,
     "Vantarel rejected unsafe package data: ", "the world package contains unsafe data: "},
    {"StorageIo", ErrorClass::Fault, ErrorCode::io, false, TextForm::StorageRecord, "", ""},
    {"StorageDatabase", ErrorClass::Fault, ErrorCode::database, false, TextForm::StorageRecord, "", ""},
    {"WorldPackageDestinationInsideSource", ErrorClass::Refusal, ErrorCode::conflict, false, TextForm::Fixed,
     "Choose an export destination outside every source included in this package.",
     "the export destination is inside a source included in the package"},
    {"WorldPackageSourceChanged", ErrorClass::Refusal, ErrorCode::conflict, true, TextForm::Fixed,
     "A source changed during export. No destination was replaced; try again when file activity has stopped.",
     "a package source changed while it was being exported"},
    {"WorldPackagePathConflict", ErrorClass::Refusal, ErrorCode::conflict, false, TextForm::Fixed,
     "A package path conflicts with an existing item. No existing world was changed.",
     "the package target conflicts with an existing temporary or destination item"},
    {"CloudPlaceholderUnavailable", ErrorClass::Refusal, ErrorCode::io, true, TextForm::Fixed,
     "This cloud item is not available locally. Choose Always keep on this device, wait for download, and try again.",
     "the cloud item is not locally available"},
    {"DatabaseInvariant", ErrorClass::Fault, ErrorCode::database, false, TextForm::DetailInLog,
     "The package passed file validation but could not be represented by the local database projection.",
     "a validated value violates the local database projection: "},
    {"ManagedRootRequired", ErrorClass::Refusal, ErrorCode::unsupported, false, TextForm::Fixed,
     "Folders and files can only be imported into the active Vantarel workspace.",
     "world package content requires the managed Vantarel root"},
    {"InvalidWorkspaceMetadata", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "Workspace metadata is invalid. The last valid local world was kept.",
     "the Vantarel workspace metadata is invalid"},
    {"WorkspaceIdentityMismatch", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "The selected folder belongs to a different Vantarel workspace.",
     "the Vantarel workspace identity does not match this database"},
    {"WorkspaceUnavailable", ErrorClass::Refusal, ErrorCode::io, true, TextForm::Fixed,
     "This workspace must be locally available and writable before Vantarel can use it.",
     "the selected workspace folder is not locally readable and writable"},
    {"WorkspaceInitializationConfirmationRequired", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "Confirm before initializing this non-empty folder as a Vantarel workspace.",
     "this non-empty folder requires explicit workspace initialization confirmation"},
    {"WorkspaceSelectionExpired", ErrorClass::Refusal, ErrorCode::not_found, true, TextForm::Fixed,
     "Choose the workspace folder again.", "the workspace folder selection is missing or expired"},
    {"PortableWorkspaceLimitExceeded", ErrorClass::Refusal, ErrorCode::unsupported, false, TextForm::Fixed,
     "Workspace metadata exceeds Vantarel's safe processing limits.",
     "a portable workspace record exceeds a safe processing limit"},
    {"PortableWorkspaceSequenceConflict", ErrorClass::Refusal, ErrorCode::conflict, false, TextForm::Fixed,
     "Workspace metadata contains a conflicting device sequence. The local world was kept.",
     "the same workspace device sequence contains different data"},
    {"PortableWorkspaceDependencyPending", ErrorClass::Refusal, ErrorCode::conflict, true, TextForm::Fixed,
     "This workspace change is waiting for an earlier synchronized change.",
     "a portable workspace record is waiting for a causal dependency"},
    {"UndoUnavailable", ErrorClass::Refusal, ErrorCode::validation, false, TextForm::Fixed,
     "There is no completed Vantarel action to undo.", "there is no completed Vantarel action to undo"},
    {"UndoSnapshotTooLarge", ErrorClass::Refusal, ErrorCode::unsupported, false, TextForm::Fixed,
     "The local Vantarel data is too large for the one-step undo snapshot.",
     "the local Vantarel data is too large for the one-step undo snapshot"},
    {"UndoRestoreFailed", ErrorClass::Fault, ErrorCode::database, true, TextForm::Fixed,
     "Vantarel could not restore the previous state safely. No undo history was consumed.",
     "the previous Vantarel state could not be restored safely"},
    {"UnsupportedSchema", ErrorClass::Fault, ErrorCode::unsupported, false, TextForm::Fixed,
     "The local Vantarel data cannot be read safely.", "the database schema is newer than this application supports"},
    {"CorruptData", ErrorClass::Fault, ErrorCode::unsupported, false, TextForm::Fixed,
     "The local Vantarel data cannot be read safely.", "stored application data is invalid"},
    {"WorldBackupsUnavailable", ErrorClass::Fault, ErrorCode::database, false, TextForm::Fixed,
     "Automatic world backups are unavailable for this session.", "automatic world backups are unavailable"},
    {"DialogUnavailable", ErrorClass::Refusal, ErrorCode::unsupported, true, TextForm::Fixed,
     "Vantarel could not show this dialog: no Vantarel page is open to show it. Reload the page and try again.",
     "the dialog could not be shown: no page of the host is connected"},
    {"DialogNotOpen", ErrorClass::Refusal, ErrorCode::not_found, false, TextForm::Fixed,
     "This dialog is no longer open.", "the answered dialog is not open"},
    {"CommandUnavailable", ErrorClass::Refusal, ErrorCode::unsupported, false, TextForm::Fixed,
     "This action is not available in this version of Vantarel.", "the command is not carried out by this build"},
    {"ManagedLinkInside", ErrorClass::Refusal, ErrorCode::permission_denied, false, TextForm::DetailInMessageAndLog,
     "This item holds a symbolic link, and Vantarel does not follow links: ",
     "a symbolic link inside the item blocks this managed operation: "},
}};

// There is no bounds check: the kind must be an enumerator that has a row, and a number cast from
// outside that range would read past the table. The reference is to constant static data and stays
// valid for the whole run.
const KindRow& row(ErrorKind kind) { return kKinds[static_cast<std::size_t>(kind)]; }

// A plain pointer that nothing here frees, so the log must outlive the last error conversion. It
// is null until a log is installed; errors converted before that still get their record, but no
// log entry. It is atomic because one thread may convert an error while another installs the log.
std::atomic<ErrorLog*> g_error_log{nullptr};

// The answer to a pool timeout. It has no reference or SQLite code to quote, and its record is
// marked busy and retryable.
constexpr std::string_view kPoolBusyMessage = "Vantarel's trusted local storage is temporarily busy. Try again.";
// A fresh reference per conversion, so the user can quote it and it is found in no other record.
constexpr std::string_view kDatabaseMessage =
    "Vantarel could not complete the database operation. Step: database_operation. SQLite code: {code}. "
    "Reference: {reference}.";
// Chosen when the storage record is retryable; the next text is chosen when it is not. Both take
// the same step, code and reference, so one fill list in build_record() serves them. Renaming a
// placeholder means changing that list too.
constexpr std::string_view kStorageDatabaseLockedMessage =
    "Vantarel could not finish the database write because SQLite remained temporarily locked after bounded "
    "retries. Step: {step}. SQLite code: {code}. Reference: {reference}.";
constexpr std::string_view kStorageDatabaseMessage =
    "Vantarel could not finish the database write. Step: {step}. SQLite code: {code}. Reference: {reference}.";
// What a detail form's message looks like before its detail is known.
constexpr std::string_view kDetailPlace = "{detail}";

// SQLite's own report of a full disk or a failed read or write is the storage failure of that step, not a
// database fault: the user is told of the disk, with the SQLite code as its detail.
std::optional<CommandError> disk_failure_record(const SqlFailure& failure, std::string_view step,
                                                const std::string& reference) {
    // An empty answer means SQLite reported no disk trouble, and the caller goes on to its
    // database text. Both the Database and the StorageRecord branch of build_record() have to ask
    // here before they fill that text.
    const std::optional<IoKind> kind = failure.disk_failure();
    if (!kind) return std::nullopt;
    // Without a result code the detail reads "SQLite code: unknown", so the message keeps its
    // shape.
    const std::string detail = "SQLite code: " + failure.result_code().value_or("unknown");
    // The code is io, although the rows of the calling kinds say database. Whether a retry is
    // offered depends on the kind of disk failure and the system error, not on the row or the
    // SQLite code. The reference comes from the caller: a new one for a plain database failure,
    // the record's own for a storage record.
    return CommandError{ErrorCode::io, storage_failure_message(failure.os_error(), *kind, {}, step, detail, reference),
                        storage_failure_retryable(*kind, failure.os_error())};
}

}  // namespace

// The first log wins: a call made while one is installed leaves it in place and reports nothing
// back.
void install_error_log(ErrorLog* log) {
    ErrorLog* expected = nullptr;
    // A single atomic step instead of a test and a store, so two threads installing at once cannot
    // both succeed. On failure the exchange writes the installed pointer into expected, which is
    // why that has to be a variable.
    g_error_log.compare_exchange_strong(expected, log);
}

// Answers null while no log is installed, so callers must test the result. The acquire load pairs
// with the installing exchange: a thread that sees the pointer also sees the log as it was set up
// before the install.
ErrorLog* installed_error_log() { return g_error_log.load(std::memory_order_acquire); }

namespace {
// Each thread has its own, empty at the start, so threads that run commands side by side do not
// see each other's names. It is a view; the characters belong to whoever opened the scope.
alignas(8) thread_local std::string_view t_current_command;
}  // namespace

// Empty when no CommandScope is open on this thread. The view is good only as long as the text
// given to that scope, so a caller that keeps the name longer has to copy it.
std::string_view current_command() { return t_current_command; }

// std::exchange stores the new name and hands back the old one, so scopes can nest: the inner
// command's name holds until the inner scope ends, and then the outer one returns. The text is not
// copied and must outlive the scope.
CommandScope::CommandScope(std::string_view command) : previous_(std::exchange(t_current_command, command)) {}
// Has to run on the thread that opened the scope, and inner scopes must end before outer ones.
// Otherwise the old name lands in another thread's variable, or the name of an ended command comes
// back. Scopes held as local variables keep both rules.
CommandScope::~CommandScope() { t_current_command = previous_; }

#if VANTAREL_TEST_HOOKS
// Unlike install_error_log(), this replaces a log that is already installed, and a null argument
// turns logging off for the scope. The change is process-wide, not limited to the calling thread.
ScopedErrorLog::ScopedErrorLog(ErrorLog* log) : previous_(g_error_log.exchange(log)) {}
// Puts back what the constructor found, whatever was stored in between, so nested scopes must end
// in the reverse order of opening.
ScopedErrorLog::~ScopedErrorLog() { g_error_log.store(previous_); }
#endif

// Builds an error from its kind alone. Kinds that normally carry a cause or a detail get an empty
// or fixed payload of the right type, so debug_form() and causes() meet the same alternative as in
// an error built by a factory. Other kinds take no payload here.
CoreError::CoreError(ErrorKind kind) : kind_(kind) {
    switch (kind) {
    case ErrorKind::Database:
    case ErrorKind::Migration: payload_ = SqlFailure::layer({}); break;
    case ErrorKind::Io: payload_ = IoError::custom(IoKind::Other, {}); break;
    // These five kinds hold their detail as a string. It is empty here, so the text it should
    // complete ends right after the row's colon; the factories that take a detail fill it.
    case ErrorKind::InvalidWorldPackageDetail:
    case ErrorKind::WorldPackageTooLargeDetail:
    case ErrorKind::UnsafeWorldPackageDetail:
    case ErrorKind::ManagedLinkInside:
    case ErrorKind::DatabaseInvariant: payload_ = std::string(); break;
    case ErrorKind::StorageIo:
        // Storage records are held by unique_ptr, so the payload can be moved but not copied. The
        // words given here are fixed, whatever really failed; a real failure comes in through the
        // constructor that takes a finished record.
        payload_ = std::make_unique<StorageIoError>(
            StorageIoError::for_path("export", "cleanup", "temporary file", {}, IoError::custom(IoKind::Other, {})));
        break;
    case ErrorKind::StorageDatabase:
        // The correlation id is drawn once and kept in the record. build_record() reads it from
        // there, so repeated readings show one reference, while a plain Database error draws a new
        // one each time its record is built.
        payload_ = std::make_unique<StorageDatabaseError>(StorageDatabaseError::from_sql_error(
            "import", "commit_database_publication", SqlFailure::layer({}), new_correlation_id()));
        break;
    // A new kind with a payload needs a case above; if it ended up here, the payload accessors
    // would answer null for it.
    default: break;
    }
}

// The SQL failure decides the whole answer: a pool timeout becomes busy, a disk failure becomes
// io, and the rest becomes a database error whose retry hint comes from the SQLite code.
CoreError CoreError::database(SqlFailure failure) { return CoreError(ErrorKind::Database, std::move(failure)); }
// The user's message and the log text are the row's fixed ones; the failure itself is kept for
// causes() and debug_form().
CoreError CoreError::migration(SqlFailure failure) { return CoreError(ErrorKind::Migration, std::move(failure)); }
// The kind inside the I/O error still matters after this. A full disk or a reached quota changes
// the message and withdraws the retry offer, and these two, like a missing path, turn the class
// from Fault to Refusal.
CoreError CoreError::io(IoError error) { return CoreError(ErrorKind::Io, std::move(error)); }
// The detail is shown to the user unchanged, straight after the row's text, so it has to read as
// the end of that sentence and hold nothing meant for the log alone.
CoreError CoreError::invalid_world_package(std::string detail) {
    return CoreError(ErrorKind::InvalidWorldPackageDetail, std::move(detail));
}
CoreError CoreError::world_package_too_large(std::string detail) {
    return CoreError(ErrorKind::WorldPackageTooLargeDetail, std::move(detail));
}
CoreError CoreError::unsafe_world_package(std::string detail) {
    return CoreError(ErrorKind::UnsafeWorldPackageDetail, std::move(detail));
}
// The entry is the detail: it ends both the user's message and the log text, and debug_form()
// prints it quoted.
CoreError CoreError::managed_link_inside(std::string entry) {
    return CoreError(ErrorKind::ManagedLinkInside, std::move(entry));
}
// The detail goes to the log text and to debug_form(); the user reads the row's fixed sentence
// without it.
CoreError CoreError::database_invariant(std::string detail) {
    return CoreError(ErrorKind::DatabaseInvariant, std::move(detail));
}
// Sets kind and payload together, and they must match: storage_io() looks at the payload alone,
// while the text form comes from the kind's row. A StorageIo kind with another payload would
// answer with an empty message.
CoreError::CoreError(StorageIoError record)
    : kind_(ErrorKind::StorageIo), payload_(std::make_unique<StorageIoError>(std::move(record))) {}
// The record's own phase, SQLite code, retry hint and correlation id shape the answer from here
// on; the row adds its name, its class and its form.
CoreError::CoreError(StorageDatabaseError record)
    : kind_(ErrorKind::StorageDatabase), payload_(std::make_unique<StorageDatabaseError>(std::move(record))) {}

// Null when the payload is something else. The pointer refers into this error, and
// to_command_error() drops the payload, so it must not be kept past that call or past the error's
// life.
const StorageIoError* CoreError::storage_io() const {
    const auto* p = std::get_if<std::unique_ptr<StorageIoError>>(&payload_);
    // p points to the unique_ptr inside the variant, not to the record. get() reaches the record,
    // and is null if the unique_ptr was moved from.
    return p ? p->get() : nullptr;
}

// Follows the same rules as storage_io(). The variant holds one alternative at a time, so at most
// one of the two gives a record and callers can test them in either order.
const StorageDatabaseError* CoreError::storage_database() const {
    const auto* p = std::get_if<std::unique_ptr<StorageDatabaseError>>(&payload_);
    return p ? p->get() : nullptr;
}

// Reads the table and not the payload, so it still answers after to_command_error() has dropped
// the payload.
std::string_view CoreError::name() const { return row(kind_).name; }

// The payload is asked first and the row second, so a condition such as a missing path or a full
// disk overrides the row's Fault.
ErrorClass CoreError::error_class() const {
    const IoError* io = io_error();
    // The I/O error inside a storage record counts like a direct one: a StorageIo error whose
    // source is NotFound is a Refusal, while its row says Fault.
    if (const StorageIoError* storage = storage_io()) io = &storage->source;
    if (io) {
        switch (io->kind()) {
        case IoKind::StorageFull:
        case IoKind::QuotaExceeded:
        case IoKind::NotFound:
        case IoKind::NotADirectory: return ErrorClass::Refusal;
        // The remaining kinds, IoKind::Other among them, go on to the row's class.
        default: break;
        }
    }
    return row(kind_).logged;
}

// True for a full disk and for a reached quota, whether the failure came as an I/O error, from
// SQLite or inside a storage record. Errors with a detail string or no payload answer false, and
// so does one that was already converted.
bool CoreError::is_storage_full() const {
    // Takes an optional because an SQL failure may have no disk kind; an empty optional equals
    // neither value and so gives false.
    const auto full = [](std::optional<IoKind> kind) {
        return kind == IoKind::StorageFull || kind == IoKind::QuotaExceeded;
    };
    if (const IoError* io = io_error()) return full(io->kind());
    if (const SqlFailure* failure = sql_failure()) return full(failure->disk_failure());
    // Uses the record's io_kind field, while error_class() reads the kind of its source, so the
    // two have to agree in a record.
    if (const StorageIoError* s = storage_io()) return full(s->io_kind);
    if (const StorageDatabaseError* s = storage_database()) return full(s->source.disk_failure());
    return false;
}

// The log's wording of the error, separate from the user's message. A Database or Migration error
// gives just its row's sentence here, with the SQL failure left to causes() and debug_form().
std::string CoreError::log_text() const {
    const KindRow& r = row(kind_);
    switch (r.form) {
    case TextForm::DetailInMessageAndLog:
    // A missing detail, as after to_command_error(), counts as empty, and the text ends at the
    // colon. A DatabaseInvariant with the detail "x" gives "a validated value violates the local
    // database projection: x".
    case TextForm::DetailInLog: return std::string(r.log_text) + (detail() ? *detail() : std::string());
    case TextForm::StorageRecord:
        if (const auto* s = storage_io()) return s->log_text();
        if (const auto* s = storage_database()) return s->log_text();
        // Reached when a storage kind has no record left.
        return {};
    // The remaining forms are listed without a default, so a compiler that warns about unhandled
    // enumerators points here when a form is added.
    case TextForm::Fixed:
    case TextForm::Database: break;
    }
    return std::string(r.log_text);
}

// Gives the kind's name and then the payload in parentheses; without a payload the bare name
// remains, such as NotFound. Unlike log_text(), it also shows the cause of a Migration or Io
// error.
std::string CoreError::debug_form() const {
    std::string text(name());
    // One overload for each alternative of the payload. std::visit does not compile if an
    // alternative has none, so a new payload type must get its printing here.
    struct Visitor {
        std::string& out;
        void operator()(const std::monostate&) const {}
        void operator()(const SqlFailure& f) const { out += "(" + f.debug() + ")"; }
        void operator()(const IoError& e) const { out += "(" + e.debug() + ")"; }
        // A detail can be the name of an entry, so it goes through quoted() instead of being added
        // raw.
        void operator()(const std::string& d) const { out += "(" + safe_text::quoted(d) + ")"; }
        // Dereferences without a test, so the record must be there: an error whose payload was
        // moved from must not be printed. After to_command_error() the payload is a monostate, and
        // the name alone is printed.
        void operator()(const std::unique_ptr<StorageIoError>& s) const { out += "(" + s->debug() + ")"; }
        void operator()(const std::unique_ptr<StorageDatabaseError>& s) const { out += "(" + s->debug() + ")"; }
    };
    std::visit(Visitor{text}, payload_);
    return text;
}

// Gives the failure below this error as a display text and a debug text. There is at most one
// entry, because the payload holds one alternative. A detail string is no cause; log_text()
// already includes it.
std::vector<ErrorCause> CoreError::causes() const {
    if (const auto* f = sql_failure()) return {{f->display(), f->debug()}};
    if (const auto* e = io_error()) return {{e->display(), e->debug()}};
    // The source inside the storage record is the cause, not the record itself, whose own wording
    // is given by log_text().
    if (const auto* s = storage_io()) return {{s->source.display(), s->source.debug()}};
    if (const auto* s = storage_database()) return {{s->source.display(), s->source.debug()}};
    return {};
}

// Makes a record from the row alone, without an error object. NotFound, for example, gives
// not_found, "This object no longer exists." and no retry. It suits the Fixed and DetailInLog
// forms; in the other detail form the message would end at its colon, and for Database and the
// storage kinds it would be empty.
CommandError CoreError::fixed_record(ErrorKind kind) {
    const KindRow& r = row(kind);
    return CommandError{r.code, std::string(r.message), r.retryable};
}

// Chooses the code, message and retry hint of the answer, with special causes tested before
// general texts. The error stays unchanged, but a plain database failure draws a new reference on
// each call, so two calls give two different messages.
CommandError CoreError::build_record() const {
    const KindRow& r = row(kind_);
    // A full disk is named as such whichever step ran into it: a fixed text such as "The registered source
    // is currently unavailable." with a retry offered would send the user after the wrong cause.
    if (const IoError* io = io_error(); io && (r.form == TextForm::Fixed || r.form == TextForm::DetailInLog) &&
                                        (io->kind() == IoKind::StorageFull || io->kind() == IoKind::QuotaExceeded))
        return CommandError{ErrorCode::io, std::string(storage_full_headline()), false};
    // A branch either returns its own record or breaks to fixed_record() below, which knows the
    // row and nothing of the payload.
    switch (r.form) {
    case TextForm::Database: {
        // Null once the payload is dropped. Both special cases are then skipped, and the database
        // text is answered with the code "unknown".
        const SqlFailure* failure = sql_failure();
        // Asked before the disk and the code, because this case has an answer of its own: busy,
        // with a retry offered.
        if (failure && failure->is_pool_timeout())
            return CommandError{ErrorCode::busy, std::string(kPoolBusyMessage), true};
        if (failure) {
            // The id is an argument, so it is drawn even when there is no disk failure and then
            // goes unused; the database text below draws its own.
            if (auto disk = disk_failure_record(*failure, "database_operation", new_correlation_id())) return *disk;
        }
        std::optional<std::string> code;
        // Only an engine error's code is shown and judged. Otherwise code stays empty, the message
        // says "unknown", and is_retryable_sqlite_code() is asked with no code.
        if (failure && failure->is_engine_error()) code = failure->result_code();
        const bool retryable = is_retryable_sqlite_code(code);
        const std::string sqlite_code = code.value_or("unknown");
        std::string message =
            fill_message(kDatabaseMessage, {{"code", sqlite_code}, {"reference", new_correlation_id()}});
        return CommandError{ErrorCode::database, std::move(message), retryable};
    }
    case TextForm::DetailInMessageAndLog:
        // Code and retry hint come from the row; just the end of the text varies with the detail.
        return CommandError{r.code, std::string(r.message) + (detail() ? *detail() : std::string()), r.retryable};
    case TextForm::StorageRecord:
        // The record supplies its own message and retry hint. The full-disk headline above does
        // not apply, since that test leaves the StorageRecord form out.
        if (const auto* s = storage_io()) return CommandError{ErrorCode::io, s->user_message(), s->retryable};
        if (const auto* s = storage_database()) {
            // Passing the record's phase and correlation id makes the disk text name the step that
            // failed and quote the reference the record already has. This test must come before
            // the choice of a database text, or a full disk would be worded as a database error.
            if (auto disk = disk_failure_record(s->source, s->phase, s->correlation_id)) return *disk;
            const std::string sqlite_code = s->sqlite_code.value_or("unknown");
            // The same flag picks the text and becomes the retry hint, so the words about a
            // temporary lock and the offer to try again go together.
            std::string message =
                fill_message(s->retryable ? kStorageDatabaseLockedMessage : kStorageDatabaseMessage,
                             {{"step", s->phase}, {"code", sqlite_code}, {"reference", s->correlation_id}});
            return CommandError{ErrorCode::database, std::move(message), s->retryable};
        }
        // Reached when the payload is gone; the answer is then the row's code with an empty
        // message.
        break;
    // To the user these two forms are alike: the row's message is already whole, and a DetailInLog
    // detail stays out of the answer.
    case TextForm::Fixed:
    case TextForm::DetailInLog: break;
    }
    return fixed_record(kind_);
}

// Collects the message texts of the table and the templates, with places such as {detail}, {code}
// and {reference} left unfilled. It works from constants and static texts, so no error has to
// exist.
std::vector<std::string> CoreError::answerable_messages() {
    std::vector<std::string> out;
    auto add = [&out](std::string text) {
        // Empty texts are dropped, and a repeated one keeps its first place: ManagedLinkBlocked
        // and ManagedRootMismatch share a sentence, which is listed once.
        if (!text.empty() && std::find(out.begin(), out.end(), text) == out.end()) out.push_back(std::move(text));
    };
    for (const KindRow& r : kKinds) {
        switch (r.form) {
        case TextForm::Fixed:
        case TextForm::DetailInLog: add(std::string(r.message)); break;
        // The detail is known only when an error exists, so its place is marked: "This world
        // package is invalid: {detail}".
        case TextForm::DetailInMessageAndLog: add(std::string(r.message) + std::string(kDetailPlace)); break;
        // These rows have no message of their own; their templates are added after the loop.
        case TextForm::Database:
        case TextForm::StorageRecord: break;
        }
    }
    // From here on come texts that stand in no row. A new one used by build_record() must be added
    // here too, or the list will lack it.
    add(std::string(storage_full_headline()));
    add(std::string(kPoolBusyMessage));
    add(std::string(kDatabaseMessage));
    add(std::string(kStorageDatabaseLockedMessage));
    add(std::string(kStorageDatabaseMessage));
    for (std::string& text : StorageIoError::message_templates()) add(std::move(text));
    return out;
}

// Ends the error's life inside the program. It can be called only on an rvalue, so a caller with a
// named error has to write std::move, which shows that the error is spent. A second call would log
// and answer without the payload.
CommandError CoreError::to_command_error() && {
    // This one kind is answered but not logged.
    if (kind_ != ErrorKind::LocalAccessTemporarilyUnavailable) {
        // Logged first, while the payload is still there: the log gets the whole error, whose
        // causes and debug form the record does not carry. Without an installed log the conversion
        // goes on all the same.
        if (ErrorLog* log = installed_error_log()) log->error_event("core_error", *this);
    }
    // Has to come before the payload is dropped; afterwards a detail message would end at its
    // colon and a storage error would have an empty message.
    CommandError record = build_record();
    // Destroys the cause or the storage record now, even if the object itself lives on in the
    // caller. Pointers taken earlier from storage_io() or storage_database() dangle from here.
    payload_ = std::monostate{};
    return record;
}

// Keeps what the system reported apart from what the user is told: the opener's failure text goes
// to the log under the given context, and the answer comes from the chosen error alone.
CommandError normalize_native_error(std::string_view context, std::string_view opener_failure_debug, CoreError chosen) {
    // With a log installed there are normally two entries, the native failure here and then the
    // chosen error inside to_command_error(). Without one, the native failure's text is dropped.
    if (ErrorLog* log = installed_error_log()) {
        log->error_message(context, "A native operation failed before Vantarel normalized the user-facing error.",
                           "source_error=" + std::string(opener_failure_debug));
    }
    // The move is needed because a named parameter is an lvalue and to_command_error() accepts
    // only an rvalue.
    return std::move(chosen).to_command_error();
}

}  // namespace vantarel
