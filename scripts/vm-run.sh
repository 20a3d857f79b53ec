#!/usr/bin/env bash
# Runs one command inside a small virtual machine with Debian's own kernel, where the real USB,
# HID, hidraw, uinput and udev paths exist (dummy_hcd, configfs gadgets, usbhid, uinput).
#
#   scripts/vm-run.sh [--build DIR] [--timeout SECONDS] [--env NAME=VALUE]... -- COMMAND [ARG...]
#
# The machine's root filesystem is the guest's root (read-only over 9p, under a tmpfs overlay), so
# COMMAND and everything it uses are the ones of this machine, at the same paths; the current
# folder is kept. The command runs as root with /results, a folder shared writable with the host
# (kept as DIR/kernel-vm/results/last), and its output comes back on this script's output.
# Exit status: the command's; 124 when the time-out ends the machine; 125 when the machine could
# not be prepared or ended without an answer.
#
# The kernel package (the one linux-image-amd64 depends on) is fetched with apt-get download and
# unpacked into DIR/kernel-vm once; the initramfs (busybox and the modules below) is rebuilt when
# this script changes. QEMU runs under TCG: no KVM is needed, or used.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
project=$(cd "$here/.." && pwd)

build="$project/build"
timeout_s=300
extra_env=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --timeout) timeout_s=$2; shift 2 ;;
    --env) extra_env+=("$2"); shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
if [ $# -eq 0 ]; then
  echo "usage: $0 [--build DIR] [--timeout SECONDS] [--env NAME=VALUE]... -- COMMAND [ARG...]" >&2
  exit 2
fi

fail() { echo "vm-run: $*" >&2; exit 125; }
for tool in qemu-system-x86_64 busybox depmod modprobe cpio apt-get dpkg-deb; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done
busybox_bin=$(command -v busybox)
linkage=$(ldd "$busybox_bin" 2>&1 || true)
[[ "$linkage" == *"not a dynamic executable"* ]] ||
  fail "a static busybox is needed (package busybox-static)"

cache="$build/kernel-vm"
mkdir -p "$cache"
build=$(cd "$build" && pwd)
cache="$build/kernel-vm"

# Modules the guest loads, in this order with their dependencies: the 9p root, the overlay, the
# emulated USB host and gadget side, HID over USB, evdev and uinput.
modules=(virtio_pci 9pnet_virtio 9p overlay configfs dummy_hcd libcomposite usb_f_hid usb_f_ss_lb usbhid hid_generic
         evdev uinput uhid)

# --- the kernel -----------------------------------------------------------------------------------
kernel_package=$(apt-cache depends linux-image-amd64 2>/dev/null | sed -n 's/^ *Depends: \(linux-image-[0-9].*\)$/\1/p' | head -n 1)
if [ -z "$kernel_package" ]; then
  # The package lists may be missing on a fresh machine; a kernel fetched before still serves.
  kernel_package=$(cat "$cache/kernel-package" 2>/dev/null || true)
  [ -n "$kernel_package" ] || fail "apt-cache does not name the package of linux-image-amd64 (run apt-get update)"
fi
kernel_root="$cache/$kernel_package"
if [ ! -f "$kernel_root/.unpacked" ]; then
  echo "vm-run: fetching $kernel_package" >&2
  rm -rf "$kernel_root" "$cache/download"
  mkdir -p "$cache/download"
  # apt's download user cannot write into a root-owned build folder: fetch in a scratch folder.
  scratch=$(mktemp -d)
  chmod 0777 "$scratch"
  (cd "$scratch" && apt-get download -q "$kernel_package" >/dev/null) || fail "apt-get download $kernel_package failed"
  mkdir -p "$kernel_root"
  dpkg-deb -x "$scratch"/*.deb "$kernel_root" || fail "dpkg-deb could not unpack $kernel_package"
  rm -rf "$scratch"
  touch "$kernel_root/.unpacked"
  echo "$kernel_package" > "$cache/kernel-package"
fi
kernel_version=$(ls "$kernel_root/lib/modules" | head -n 1)
vmlinuz="$kernel_root/boot/vmlinuz-$kernel_version"
[ -f "$vmlinuz" ] || fail "no kernel image in $kernel_root/boot"

# --- the initramfs --------------------------------------------------------------------------------
stamp=$(cat "$0" "$busybox_bin" | sha256sum | cut -c1-16)
initramfs="$cache/initramfs-$kernel_version-$stamp.cpio.gz"
if [ ! -f "$initramfs" ]; then
  [ -f "$kernel_root/lib/modules/$kernel_version/modules.dep" ] || depmod -b "$kernel_root" "$kernel_version"
  staging=$(mktemp -d)
  mkdir -p "$staging"/{bin,dev,proc,sys,mnt/host,mnt/rw,newroot,modules}
  cp "$busybox_bin" "$staging/bin/busybox"
  for applet in sh mount umount mkdir insmod chroot poweroff sleep cat echo ln mknod switch_root; do
    ln -s busybox "$staging/bin/$applet"
  done
  : > "$staging/modules/order"
  for module in "${modules[@]}"; do
    modprobe -d "$kernel_root" -S "$kernel_version" --show-depends "$module" |
      awk '$1 == "insmod" { print $2 }'
  done | awk '!seen[$0]++' | while read -r ko; do
    name=$(basename "$ko")
    cp "$ko" "$staging/modules/$name"
    # One emulated USB controller per product a test plugs in at once.
    case "$name" in dummy_hcd.ko) echo "$name num=8" ;; *) echo "$name" ;; esac >> "$staging/modules/order"
  done
  cat > "$staging/init" <<'INIT'
#!/bin/sh
# Loads the modules, builds the root from the host's root under a tmpfs overlay, runs the one
# command of /results/command (through /results/boot, which records its status and powers off).
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
while read -r module options; do
  insmod "/modules/$module" $options 2>/dev/null || echo "vm: could not load $module"
done < /modules/order
mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=262144,cache=loose hostroot /mnt/host || echo "vm: no host root"
mount -t tmpfs -o mode=0755 tmpfs /mnt/rw
mkdir -p /mnt/rw/upper /mnt/rw/work
mount -t overlay -o lowerdir=/mnt/host,upperdir=/mnt/rw/upper,workdir=/mnt/rw/work overlay /newroot || echo "vm: no overlay"
mkdir -p /newroot/results
mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 results /newroot/results || echo "vm: no results folder"
mount -t proc proc /newroot/proc
mount -t sysfs sysfs /newroot/sys
mount -t configfs configfs /newroot/sys/kernel/config
mount -t devtmpfs devtmpfs /newroot/dev
mkdir -p /newroot/dev/pts /newroot/dev/shm
mount -t devpts devpts /newroot/dev/pts
mount -t tmpfs tmpfs /newroot/dev/shm
mount -t tmpfs -o mode=0755 tmpfs /newroot/run
mount -t tmpfs -o mode=1777 tmpfs /newroot/tmp
echo "vm: up $(cut -d' ' -f1 /proc/uptime) s"
# A real root, not a chroot: systemd's tools (udevadm) refuse to act inside a chroot.
exec switch_root /newroot /bin/sh /results/boot
INIT
  chmod 0755 "$staging/init"
  (cd "$staging" && find . | cpio -o -H newc --quiet | gzip -1) > "$initramfs.part"
  mv "$initramfs.part" "$initramfs"
  rm -rf "$staging"
fi

# --- the run --------------------------------------------------------------------------------------
results="$cache/results/last"
rm -rf "$results"
mkdir -p "$results"
{
  echo "cd $(printf '%q' "$PWD") || exit 125"
  echo "export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 ZORV_IN_VM=1"
  echo "export TMPDIR=/tmp XDG_RUNTIME_DIR=/run/user/0"
  echo "mkdir -p /run/user/0 && chmod 0700 /run/user/0"
  for assignment in "${extra_env[@]}"; do echo "export $(printf '%q' "$assignment")"; done
  printf 'exec'
  printf ' %q' "$@"
  printf ' </dev/null >/dev/console 2>&1\n'
} > "$results/command"
cat > "$results/boot" <<'BOOT'
/bin/sh /results/command
echo $? > /results/status
sync
echo o > /proc/sysrq-trigger
sleep 30
BOOT

started=$(date +%s%3N)
set +e
timeout -k 5 "$timeout_s" qemu-system-x86_64 \
  -machine q35 -accel tcg -cpu max -smp 2 -m 1536 \
  -kernel "$vmlinuz" -initrd "$initramfs" \
  -append "console=ttyS0 quiet loglevel=3 panic=-1 rdinit=/init" \
  -virtfs "local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap" \
  -virtfs "local,path=$results,mount_tag=results,security_model=none" \
  -display none -serial stdio -monitor none -no-reboot -nodefaults </dev/null
qemu_status=$?
set -e
elapsed=$(( $(date +%s%3N) - started ))
printf 'vm-run: the machine ran %d.%03d s\n' $((elapsed / 1000)) $((elapsed % 1000)) >&2
if [ "$qemu_status" -eq 124 ] || [ "$qemu_status" -eq 137 ]; then
  echo "vm-run: time-out after $timeout_s s" >&2
  exit 124
fi
[ -f "$results/status" ] || fail "the machine ended without an answer (qemu status $qemu_status)"
exit "$(cat "$results/status")"
