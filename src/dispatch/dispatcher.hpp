#pragma once
// The one entry of every command call: the internet-world gate, then the exact-name match, then the
// command's arm. A main-thread command runs inline on the calling (dispatcher) thread; a task command is
// answered there too when its at-once body knows the answer without waiting, else moved into a task on the
// pool, and the call returns at once. Each call is answered exactly once.

#include <string>
#include <string_view>

#include "dispatch/command_spec.hpp"
#include "dispatch/host.hpp"
#include "dispatch/state_objects.hpp"
#include "dispatch/task_pool.hpp"
#include "json/value.hpp"

namespace vantarel::dispatch {

// "Command {command} not found"
std::string command_not_found_text(std::string_view command);

class Dispatcher {
public:
    // The registry is filled by the set-up step before the first call and read-only afterwards; the host
    // and the pool must outlive every task started.
    // `find` is the command table's lookup (commands::find_command in the program).
    Dispatcher(const StateRegistry& states, Host& host, TaskPool& tasks, CommandLookup find)
        : states_(states), host_(host), tasks_(tasks), find_(find) {}

    // The gate: refuses every command off the allowlist (known or not) while an internet world is
    // active, then dispatches. True when the call was taken (answered, or handed to its task); false when
    // no command has the name, leaving the invocation untouched and unanswered.
    bool internet_world_command_gate(Invocation& invocation);
    bool dispatch_command(Invocation& invocation);

    // What a host calls: the gate, and the not-found text for a name that matches no command.
    void handle(Invocation invocation);
    // What a host that receives calls on a thread beside its main thread calls there: `handle` for a
    // task command's call while the main thread runs nothing (`main_thread_idle`), and for one that serves
    // the page's own dialogs whatever the main thread runs, since a call there may be waiting for such a
    // dialog. Any other call it leaves untouched (false) for `handle` on the main thread. The gate and the
    // match are `handle`'s.
    bool handle_unless_main_thread(Invocation& invocation, bool main_thread_idle);
    // What such a host calls first, beside other calls answered the same way: answers a task command's call
    // with its at-once body when that body knows the answer (the internet-world gate letting it pass);
    // false leaves the invocation untouched and unanswered.
    bool answer_at_once(Invocation& invocation);

private:
    const StateRegistry& states_;
    Host& host_;
    TaskPool& tasks_;
    CommandLookup find_;
};

// The two reading steps of a call, in the order run_command takes them. A text body is parsed as an
// argument object; a refusal is "invalid JSON arguments for command `{command}`: {reason}".
Expected<json::Document, std::string> parse_call_arguments(std::string_view command, std::string_view body);
// Every argument the entry declares, read with its own type in declaration order and bound to the body
// (the entry has one); the first refusal is "invalid args `{key}` for command `{command}`: {cause}".
Expected<BoundBody, std::string> read_call_arguments(const CommandSpec& spec, std::string_view command,
                                                     const json::ArgumentPayload& payload);

// Decodes, runs and answers one call of `spec` on the current thread.
void run_command(const CommandSpec& spec, Invocation invocation, Host& host, const StateRegistry& states);
// Answers a call of a task command on the current thread, with its at-once body, when that body knows the
// answer; false leaves the invocation unanswered for its task.
bool run_at_once(const CommandSpec& spec, Invocation& invocation, Host& host, const StateRegistry& states);

}  // namespace vantarel::dispatch
