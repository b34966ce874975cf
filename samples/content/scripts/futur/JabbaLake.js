// The lake arena: the fight against Jabba. The boss swims in when the hero reaches the middle of
// the island; each new phase of the fight begins with his scream, and at his death his power
// flows to Vadid.

var started = false;

function on_lake() {
	if( started || hasFlag("done") )
		return;
	started = true;
	jabba.onDie = function() {
		setFlag("done");
		jabba.special("getPower");
	};
	jabba.special("scream", function(resume) {
		jabba.play("scream");
		wait(1);
		resume();
	});
	jabba.special("spawn", 12);
	jabba.special("battle");
}
