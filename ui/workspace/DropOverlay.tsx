// Shown over the workspace while files are dragged over the window; every pointer event passes through.

export function DropOverlay() {
  return (
    <div class="drop-overlay" aria-hidden="true">
      <div>Soltá los .zip para agregarlos</div>
    </div>
  );
}
