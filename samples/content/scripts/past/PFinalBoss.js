// PFinalBoss, past period: the climbing shaft where the final boss fights on foot. Its death
// assembles its flying form and takes the game to "SFinalBoss".

function init() {
	boss.onDie = function() {
		setFlag("groundBossDown");
	};
}
