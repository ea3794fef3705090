/*
 * Hands shared events from a publisher to the queues of the viewers, which are drained through
 * take(). The hub's mutex guards the list and a viewer's mutex its queue and flags; where both are
 * held, the hub's is taken first, and keeping that order avoids a deadlock. A viewer goes off the
 * list by leave(), by overflowing in publish() or by close().
 */
#include "web/viewer_hub.hpp"

#include <algorithm>

std::vector<ViewerHub::Event> ViewerHub::Viewer::take(std::chrono::milliseconds longest) {
    std::unique_lock<std::mutex> lock(mutex);
    waiting.wait_for(lock, longest, [&] { return !queue.empty() || dropped || closed; });
    std::vector<Event> events;
    // Events still queued at the close are not handed out.
    if (dropped || closed) return events;
    events.assign(queue.begin(), queue.end());
    queue.clear();
    return events;
}

bool ViewerHub::Viewer::ended() const {
    std::lock_guard<std::mutex> lock(mutex);
    return dropped || closed;
}

std::shared_ptr<ViewerHub::Viewer> ViewerHub::join(Event first) {
    auto viewer = std::make_shared<Viewer>();
    viewer->queue.push_back(std::move(first));
    std::lock_guard<std::mutex> lock(mutex);
    // A viewer that joins after close() is closed at once, so its first take() returns empty and
    // ended() is true.
    if (hubClosed) viewer->closed = true;
    else viewers.push_back(viewer);
    return viewer;
}

void ViewerHub::leave(const std::shared_ptr<Viewer>& viewer) {
    std::lock_guard<std::mutex> lock(mutex);
    viewers.erase(std::remove(viewers.begin(), viewers.end(), viewer), viewers.end());
}

void ViewerHub::publish(const Event& event) {
    std::lock_guard<std::mutex> lock(mutex);
    for (auto it = viewers.begin(); it != viewers.end();) {
        Viewer& viewer = **it;
        bool full = false;
        {
            std::lock_guard<std::mutex> viewerLock(viewer.mutex);
            // With a limit of 2, the third event not yet taken drops the viewer; the first event
            // from join() counts.
            full = viewer.queue.size() >= limit;
            if (full) {
                viewer.dropped = true;
                viewer.queue.clear();
            } else {
                viewer.queue.push_back(event);
            }
        }
        viewer.waiting.notify_one();
        if (full) {
            ++dropped;
            it = viewers.erase(it);
        } else {
            ++it;
        }
    }
}

void ViewerHub::close() {
    std::lock_guard<std::mutex> lock(mutex);
    hubClosed = true;
    for (const auto& viewer : viewers) {
        {
            std::lock_guard<std::mutex> viewerLock(viewer->mutex);
            viewer->closed = true;
        }
        viewer->waiting.notify_all();
    }
    viewers.clear();
}

std::size_t ViewerHub::viewerCount() const {
    std::lock_guard<std::mutex> lock(mutex);
    return viewers.size();
}

std::uint64_t ViewerHub::droppedCount() const {
    std::lock_guard<std::mutex> lock(mutex);
    return dropped;
}
