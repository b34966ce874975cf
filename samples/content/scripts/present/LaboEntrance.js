// The entrance of the laboratory: the fight against Reno. The fight itself runs on its own once
// started; the script brings the second phase in and lifts the colour grading at the end.

function init() {
	if (hasFlag("done")) return;
	reno.onDie = function() {
		setFlag("done");
		reno.special("removeAmbient");
	};
	async(reno.special("start"));
}

function on_renoPhase2() {
	reno.special("transform");
	reno.special("respawn");
	reno.special("duplicate");
}
