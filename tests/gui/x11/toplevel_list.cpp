// What a taskbar on a wlroots compositor (sway) sees: the toplevels it is
// told of through zwlr_foreign_toplevel_manager_v1, one "app_id|title" a
// line, once the compositor has described them all.
//   toplevel_list   (WAYLAND_DISPLAY names the compositor)
// Exits 2 when the compositor does not offer the protocol.
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Lists the toplevels a Wayland compositor announces. The registry callback binds the foreign
// toplevel manager, whose callback adds an entry for each new handle, and the handle's callbacks
// fill in that entry's title and app id. Each callback finds its object through the data pointer
// given with its listener. They run only while main makes its roundtrips, so the list is printed
// after the last of these.
struct Toplevel {
    std::string appId, title;
};

struct Listing {
    zwlr_foreign_toplevel_manager_v1* manager = nullptr;
    // Held by pointer because each handle's listener keeps the address of its Toplevel; entries
    // stored by value would move when the vector grows.
    std::vector<std::unique_ptr<Toplevel>> toplevels;
};

void Title(void* data, zwlr_foreign_toplevel_handle_v1*, const char* title) {
    // Copied, since the text belongs to the event and is gone after the callback; a later title
    // replaces an earlier one.
    static_cast<Toplevel*>(data)->title = title;
}
void AppId(void* data, zwlr_foreign_toplevel_handle_v1*, const char* appId) {
    static_cast<Toplevel*>(data)->appId = appId;
}
// Events of no interest still need a handler, as libwayland aborts on an empty slot. This one
// serves both output enter and output leave.
void OutputChange(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
void State(void*, zwlr_foreign_toplevel_handle_v1*, wl_array*) {}
void Done(void*, zwlr_foreign_toplevel_handle_v1*) {}
void Closed(void*, zwlr_foreign_toplevel_handle_v1*) {}
void Parent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}
const zwlr_foreign_toplevel_handle_v1_listener kHandle{Title,  AppId,  OutputChange, OutputChange,
                                                       State, Done, Closed,       Parent};

void NewToplevel(void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
    auto* listing = static_cast<Listing*>(data);
    listing->toplevels.push_back(std::make_unique<Toplevel>());
    // Attached before the callback returns, so the title and app id that follow are not dropped.
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kHandle, listing->toplevels.back().get());
}
void Finished(void*, zwlr_foreign_toplevel_manager_v1*) {}
const zwlr_foreign_toplevel_manager_v1_listener kManager{NewToplevel, Finished};

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    if (std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) != 0) return;
    auto* listing = static_cast<Listing*>(data);
    // Never above the offered version, which would be a protocol error, nor above 3, the version
    // kManager and kHandle are laid out for: an offer of 2 binds 2, an offer of 5 binds 3.
    listing->manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(wl_registry_bind(
        registry, name, &zwlr_foreign_toplevel_manager_v1_interface, version < 3 ? version : 3));
    zwlr_foreign_toplevel_manager_v1_add_listener(listing->manager, &kManager, listing);
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry{Global, GlobalRemove};

}  // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "toplevel_list: cannot connect to the Wayland compositor\n");
        return 1;
    }
    Listing listing;
    wl_registry* registry = wl_display_get_registry(display);
    // Must precede the first roundtrip, or the globals would arrive with nobody listening.
    wl_registry_add_listener(registry, &kRegistry, &listing);
    // The globals; then the toplevels announced at the bind; then their descriptions.
    for (int i = 0; i < 3; ++i) wl_display_roundtrip(display);
    if (!listing.manager) {
        std::fprintf(stderr, "toplevel_list: the compositor offers no foreign toplevel manager\n");
        wl_display_disconnect(display);
        return 2;
    }
    for (const auto& t : listing.toplevels) std::printf("%s|%s\n", t->appId.c_str(), t->title.c_str());
    wl_display_disconnect(display);
    return 0;
}
