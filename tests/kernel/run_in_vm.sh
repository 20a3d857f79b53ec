#!/bin/sh
# Inside the virtual machine: starts the udev daemon (the hot-plug monitor listens to it), then
# runs the kernel test binaries of BIN one after the other. The status is the last failure's.
bin=$1
status=0

/lib/systemd/systemd-udevd --daemon --resolve-names=never || echo "run_in_vm: systemd-udevd did not start"
udevadm trigger --action=add >/dev/null 2>&1
udevadm settle --timeout=30

# Runs a test binary; fails, too, when a test of FILTER skipped (they must run here).
run_unskipped() {
  name=$1 filter=$2
  echo "== $name ($filter)"
  out=/tmp/$name.out
  "$bin/$name" --gtest_color=no --gtest_filter="$filter" > "$out" 2>&1
  result=$?
  cat "$out"
  if [ "$result" -ne 0 ]; then
    status=$result
  elif grep -q "^\[  SKIPPED \]" "$out"; then
    echo "run_in_vm: $name skipped tests that must run in the virtual machine"
    status=1
  fi
}

run_unskipped kernel_usb_tests '*'
run_unskipped input_backend_tests 'EvdevBackend.*'
# The window tests exist in builds with the UI.
if [ -x "$bin/kernel_journey_tests" ]; then
  QT_QPA_PLATFORM=offscreen run_unskipped kernel_journey_tests '*'
fi
exit $status
