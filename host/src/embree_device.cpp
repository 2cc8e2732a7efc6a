/*
 * Guards the one device with a mutex; the holder owns one reference and a successful acquire adds
 * another for the caller.
 */
#include "embree_device.h"

#include <mutex>

namespace cinema::internal {

namespace {

struct DeviceHolder {
  std::mutex mutex;
  RTCDevice device = nullptr;
};

DeviceHolder& Holder() {
  static DeviceHolder* holder = new DeviceHolder;  // outlives static destruction
  return *holder;
}

}  // namespace

RTCDevice AcquireEmbreeDevice() {
  DeviceHolder& h = Holder();
  std::lock_guard lock(h.mutex);
  if (!h.device) h.device = rtcNewDevice(nullptr);
  if (h.device) rtcRetainDevice(h.device);
  return h.device;
}

void ReleaseEmbreeDevice() {
  DeviceHolder& h = Holder();
  RTCDevice device = nullptr;
  {
    std::lock_guard lock(h.mutex);
    device = h.device;
    // Cleared under the lock, so that no later acquire retains a device already let go.
    h.device = nullptr;
  }
  if (device) rtcReleaseDevice(device);
}

}  // namespace cinema::internal
