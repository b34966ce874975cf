// The time-travel tunnel's journey: loaded without its init while the tunnel shows; the script
// that opened the tunnel goes on (and brightens it away) once on_travel has run.
function on_travel() {
	wait(0.5);
	setFlag("travel_tunnel");
}
