// AlliesRidge, past period: Rariza, Deza and Vadid join the team here; the statue on the ridge
// gives way to Deza's sword alone.

var statue = null;

function init() {
	state().addTeam("Rariza");
	state().addTeam("Deza");
	state().addTeam("Vadid");
	if( !hasFlag("statueCut") )
		statue = new Statue(30.5, 19.9);
}

function pow_statue(ally, level) {
	if( ally != "Deza" || hasFlag("statueCut") )
		return;
	setFlag("statueCut");
	statue.remove();
}
