#!/bin/sh
# Inside the virtual machine: every kernel test binary of BIN, one after the other; the status is
# the first failure's.
bin=$1
status=0
for test in kernel_usb_tests; do
  echo "== $test"
  "$bin/$test" --gtest_brief=0 || status=$?
done
exit $status
